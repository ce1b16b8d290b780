#pragma once

namespace Q7 {

// A pause for a loop that looks at memory which another thread is about to change: it spares the processor's
// resources for that thread, where one runs beside it, and the memory bus.
inline void spinPause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace Q7
