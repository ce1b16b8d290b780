#pragma once

#include "platform/Console.h"

#include <string>
#include <utility>
#include <vector>

namespace q7host {

enum class ExitStatus { done = 0, failed = 1, wrongUsage = 2 };

using Values = std::vector<std::pair<std::string, std::string>>;

// A value is what a controller or a file said, so a control byte in it, a line end above all, becomes "?": it cannot
// add a line of its own.
inline void printValues(const Values& values) {
    std::string lines;
    for (const auto& [key, value] : values) {
        lines.append(key).append("=");
        for (const char byte : value)
            lines += static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F ? '?' : byte;
        lines.append("\n");
    }
    platform::writeOutput(lines);
}

// Says why, in one line, and gives the status to exit with.
inline ExitStatus fail(const std::string& reason, ExitStatus status = ExitStatus::failed) {
    platform::writeError("q7host: " + reason + '\n');
    return status;
}

} // namespace q7host
