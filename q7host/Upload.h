#pragma once

#include "q7host/Commands.h"

namespace q7host {

// Replaces every right of the controller by those of the file, in one full upload; see the README.
Outcome uploadRights(const Call& call);

} // namespace q7host
