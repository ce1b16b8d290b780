#include "host/TQEnvironment.h"

#include "platform/CodePage.h"

#include <cstdlib>
#include <mutex>

// NOLINTBEGIN(concurrency-mt-unsafe): every call holds the lock
namespace host::TQEnvironment {
namespace {

std::mutex environmentLock;

} // namespace

void AddEnvVariable(const char* name, const std::string& value) {
    const std::lock_guard guard{environmentLock};
    ::setenv(name, platform::gbkToUtf8(value).c_str(), 1);
}

std::optional<std::string> GetEnvVariable(const char* name) {
    const std::lock_guard guard{environmentLock};
    const char* const value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return platform::utf8ToGbk(value);
}

void RemoveEnvVariable(const char* name) {
    const std::lock_guard guard{environmentLock};
    ::unsetenv(name);
}

} // namespace host::TQEnvironment
// NOLINTEND(concurrency-mt-unsafe)
