#pragma once

#include <atomic>
#include <thread>

namespace Q7 {

// A lock for a few dozen instructions under heavy use, where going to sleep and being woken would cost far more
// than the wait. A holder that the system has put aside gets the processor back through the yields.
class SpinLock {
public:
    void lock() noexcept {
        constexpr int looksBeforeYield = 64;
        for (int look = 0; isHeld.exchange(true, std::memory_order_acquire); ++look) {
            while (isHeld.load(std::memory_order_relaxed)) {
                if (++look >= looksBeforeYield) {
                    std::this_thread::yield();
                    look = 0;
                }
                pause();
            }
        }
    }

    void unlock() noexcept { isHeld.store(false, std::memory_order_release); }

    // A pause for a loop that looks at memory which another thread is about to change.
    static void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

private:
    std::atomic<bool> isHeld = false;
};

} // namespace Q7
