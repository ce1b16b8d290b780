/*
 * Keeps the state that the service's threads share, and times the grace after a stop from a
 * steady-clock mark, which setting the system clock does not shift.
 */
#include "hardware_q7/doorservice/utility/ServiceState.h"

#include <chrono>
#include <mutex>
#include <optional>

namespace Q7 {
namespace {

constinit std::mutex folderLock; // guards `serviceFolder`
constinit std::optional<std::string> serviceFolder;

using StopClock = std::chrono::steady_clock;
constexpr auto graceAfterStop = std::chrono::seconds{2};
constinit std::atomic<StopClock::rep> stopAskedAt = 0; // 0 for not asked

} // namespace

constinit std::atomic<bool> serviceRunning = true;
constinit std::atomic<bool> serviceDebug = false;
constinit std::atomic<int> appId = 0;
constinit std::atomic<int> appDb = 0;

// Returns a copy made under the lock, so a later setServiceDir cannot change the text a caller
// holds.
std::string serviceDir() {
    const std::lock_guard guard{folderLock};
    return serviceFolder.value_or(".");
}

void setServiceDir(std::string folder) {
    const std::lock_guard guard{folderLock};
    serviceFolder = std::move(folder);
}

void markStopAsked() {
    StopClock::rep expected = 0;
    // Succeeds only from 0, so asking again does not prolong the grace. At least 1 is stored, as 0
    // means not asked.
    stopAskedAt.compare_exchange_strong(expected,
                                        std::max<StopClock::rep>(StopClock::now().time_since_epoch().count(), 1));
}

void clearStopAsked() {
    stopAskedAt = 0;
}

bool waitsMustEnd() {
    const StopClock::rep asked = stopAskedAt;
    // Asked at 10 s, this is false at 11.9 s and true from 12 s on.
    return asked != 0 && StopClock::now() - StopClock::time_point{StopClock::duration{asked}} >= graceAfterStop;
}

std::string serviceIniPath() {
    return serviceDir() + "\\config.ini";
}

} // namespace Q7
