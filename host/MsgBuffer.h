#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace host {

// One frame on its way to or from a controller.
struct MsgBuffer {
    static constexpr std::uint32_t capacity = 2048;

    std::array<std::uint8_t, capacity> data{};
    std::uint32_t length = capacity; // the bytes to send, or those that were received

    std::span<const std::uint8_t> bytes() const { return std::span{data}.first(std::min(length, capacity)); }
};

// Overwrites the buffer with 0xFF before it frees it, since a request holds the operator password.
struct MsgDeleter {
    void operator()(MsgBuffer* message) const;
};

using MsgPtr = std::unique_ptr<MsgBuffer, MsgDeleter>;

} // namespace host
