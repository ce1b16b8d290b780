#pragma once

#include <cstddef>
#include <memory>

#include <malloc.h>

// Defined by the sanitizers' runtime, which replaces the C library's allocator: the bytes that the program has asked
// for and not freed, without the allocator's own overhead.
extern "C" [[gnu::weak]] std::size_t __sanitizer_get_current_allocated_bytes(); // NOLINT(bugprone-reserved-identifier)

namespace test {

// Bytes in use on the heap, mapped blocks included.
inline std::size_t heapInUse() {
    if (__sanitizer_get_current_allocated_bytes != nullptr)
        return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Whether `heapInUse` sees allocations.
inline bool heapCanBeMeasured() {
    const std::size_t before = heapInUse();
    const auto block = std::make_unique<char[]>(8 << 20);
    block[0] = 1;
    return heapInUse() - before >= (8 << 20);
}

} // namespace test
