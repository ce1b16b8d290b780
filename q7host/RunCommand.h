#pragma once

#include "q7host/Commands.h"
#include "q7host/Output.h"

namespace q7host {

// Loads the driver for this one command. Starts no door service and leaves one that runs in the folder alone.
ExitStatus runCommand(const Command& command, const Arguments& arguments);

} // namespace q7host
