#pragma once

#include "q7host/Commands.h"
#include "q7host/Output.h"

#include <filesystem>
#include <variant>

namespace q7host {

struct Invocation {
    std::filesystem::path folder = ".";
    bool assumeYes = false;
    const Command* command = nullptr; // null for serve
    Arguments arguments;
};

// What to do; or, when help or a complaint has been printed, the status to exit with.
std::variant<Invocation, ExitStatus> parseCommandLine(int argc, const char* const* argv);

} // namespace q7host
