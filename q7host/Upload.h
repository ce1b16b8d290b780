#pragma once

#include "q7host/Commands.h"

#include <optional>
#include <string>

namespace q7host {

// Replaces every right of the controller by those of the file, in one full upload; see the README.
Outcome uploadRights(const Call& call);

// Why an upload of the file to the controller is refused before anything is asked or sent; none when it is not.
std::optional<std::string> uploadRefusal(const Arguments& arguments, const host::DRController& controller);

} // namespace q7host
