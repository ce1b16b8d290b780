#pragma once

#include "platform/Console.h"

#include <string>
#include <utility>
#include <vector>

namespace q7host {

enum class ExitStatus { done = 0, failed = 1, wrongUsage = 2 };

using Values = std::vector<std::pair<std::string, std::string>>;

inline void printValues(const Values& values) {
    std::string lines;
    for (const auto& [key, value] : values)
        lines.append(key).append("=").append(value).append("\n");
    platform::writeOutput(lines);
}

// Says why, in one line, and gives the status to exit with.
inline ExitStatus fail(const std::string& reason, ExitStatus status = ExitStatus::failed) {
    platform::writeError("q7host: " + reason + '\n');
    return status;
}

} // namespace q7host
