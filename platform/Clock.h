#pragma once

#include <chrono>
#include <ctime>
#include <optional>

namespace platform {

using Time = std::chrono::system_clock::time_point;

// The time of day. Waits that must end whatever this clock does use std::chrono::steady_clock.
Time now();

// For tests: `now` gives `time` until the next call; no value gives it back to the system.
void setClock(std::optional<Time> time);

std::tm localTime(Time time);

} // namespace platform
