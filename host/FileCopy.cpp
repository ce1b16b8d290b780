#include "host/FileCopy.h"

#include "platform/File.h"

#include <mutex>

namespace host {

bool kspCopyFile(std::string_view from, std::string_view to, bool overwrite) {
    static std::mutex copyLock; // so that two copies to one target do not overlap
    const std::lock_guard guard{copyLock};
    if (!overwrite && platform::fileExists(to))
        return false;
    const auto content = platform::readFile(from);
    return content && platform::replaceFile(to, *content);
}

} // namespace host
