#include "platform/Clock.h"

#include <atomic>

namespace platform {
namespace {

constexpr Time notSet = Time::min();
std::atomic<Time> fixedTime{notSet};

} // namespace

Time now() {
    const Time fixed = fixedTime;
    return fixed == notSet ? std::chrono::system_clock::now() : fixed;
}

void setClock(std::optional<Time> time) {
    fixedTime = time.value_or(notSet);
}

std::tm localTime(Time time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return fields;
}

} // namespace platform
