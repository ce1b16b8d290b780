#pragma once

#include "hardware_q7/doorservice/utility/ServiceState.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Q7 {

// Sleeps for `duration`, and no more than a few hundredths of a second once `serviceRunning` is cleared, so that a
// pause never holds up a stop. Nobody signals the flag, so the pause looks at it as it goes. Whether the whole pause
// passed: false when the service stopped first.
inline bool pauseWhileRunning(std::chrono::milliseconds duration) {
    constexpr auto step = std::chrono::milliseconds{20};
    const auto until = std::chrono::steady_clock::now() + duration;
    while (serviceRunning) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, step));
    }
    return false;
}

} // namespace Q7
