#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fuzz {

using Bytes = std::span<const std::uint8_t>;

// Cuts one input into the parts that a target needs. Each part is a byte of its length, or two bytes when that
// byte is 0xFF (little-endian), then that many bytes, as far as there are any. Past the end every part is empty
// and every number 0, so any input reads as something.
class Input {
public:
    explicit Input(Bytes bytes) : rest{bytes} {}

    bool empty() const { return rest.empty(); }

    std::uint8_t byte() {
        if (rest.empty())
            return 0;
        const std::uint8_t value = rest.front();
        rest = rest.subspan(1);
        return value;
    }

    std::uint16_t number16() {
        const std::uint8_t low = byte();
        return static_cast<std::uint16_t>(low | byte() << 8U);
    }

    Bytes part() {
        std::size_t size = byte();
        if (size == 0xFF)
            size = number16();
        return take(size);
    }

    std::string_view text() { return asText(part()); }

    // All that is left.
    Bytes remaining() { return take(rest.size()); }

    static std::string_view asText(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

private:
    Bytes take(std::size_t size) {
        const Bytes taken = rest.first(std::min(size, rest.size()));
        rest = rest.subspan(taken.size());
        return taken;
    }

    Bytes rest;
};

} // namespace fuzz
