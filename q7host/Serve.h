#pragma once

#include "q7host/Output.h"

namespace q7host {

// Keeps the driver initialised until SIGINT or SIGTERM. No other thread may exist yet.
ExitStatus serve();

} // namespace q7host
