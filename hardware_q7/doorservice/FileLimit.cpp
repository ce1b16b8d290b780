#include "hardware_q7/doorservice/FileLimit.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include <sys/resource.h>
#include <sys/select.h>

namespace Q7 {
namespace {

// More than any reactor here indexes, and the default most that the kernel allows a process.
constexpr rlim_t largestUsefulLimit = 1U << 20U;

// Record files, list files, database files and connections, the mode-switch socket, a pipe client.
constexpr std::size_t passingFiles = 32;

} // namespace

std::size_t raiseFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return FD_SETSIZE; // the usual soft limit
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return static_cast<std::size_t>(std::min(limit.rlim_cur, largestUsefulLimit));
}

std::size_t openFileCount() {
    std::error_code error;
    const std::filesystem::directory_iterator files{"/proc/self/fd", error};
    // Less the one through which the folder is read.
    const auto count = std::distance(files, std::filesystem::directory_iterator{});
    return error ? 0 : static_cast<std::size_t>(std::max<std::ptrdiff_t>(count - 1, 0));
}

std::size_t connectionRoom(std::size_t handleBound, std::size_t openFiles) {
    const std::size_t taken = openFiles + passingFiles;
    return handleBound > taken ? handleBound - taken : 0;
}

} // namespace Q7
