#pragma once

#include <chrono>
#include <thread>

namespace test {

// Only a failing test ever waits this long.
constexpr std::chrono::seconds patience{20};

// Whether `condition` came to hold in time.
template <class Condition>
bool eventually(Condition condition, std::chrono::seconds limit = patience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
    return true;
}

} // namespace test
