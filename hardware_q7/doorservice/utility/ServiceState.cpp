#include "hardware_q7/doorservice/utility/ServiceState.h"

#include <mutex>
#include <optional>

namespace Q7 {
namespace {

constinit std::mutex folderLock; // guards `serviceFolder`
constinit std::optional<std::string> serviceFolder;

} // namespace

constinit std::atomic<bool> serviceRunning = true;
constinit std::atomic<bool> serviceDebug = false;
constinit std::atomic<int> appId = 0;
constinit std::atomic<int> appDb = 0;

std::string serviceDir() {
    const std::lock_guard guard{folderLock};
    return serviceFolder.value_or(".");
}

void setServiceDir(std::string folder) {
    const std::lock_guard guard{folderLock};
    serviceFolder = std::move(folder);
}

std::string serviceIniPath() {
    return serviceDir() + "\\config.ini";
}

} // namespace Q7
