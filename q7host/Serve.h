#pragma once

#include "q7host/Output.h"

namespace q7host {

// Keeps the driver initialised until SIGINT or SIGTERM, or until its service has failed to start.
// No other thread may exist yet.
ExitStatus serve();

} // namespace q7host
