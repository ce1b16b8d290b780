#pragma once

#include "platform/Text.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Q7 {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;
using OwnedBytes = std::vector<std::uint8_t>;

inline Bytes asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view asText(Bytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline OwnedBytes copyOf(Bytes bytes) {
    return {bytes.begin(), bytes.end()};
}

// As many of the first `size` bytes as there are.
inline Bytes atMost(Bytes bytes, std::size_t size) {
    return bytes.first(std::min(size, bytes.size()));
}

// The 8-bit sum behind every check byte of the protocol.
inline std::uint8_t byteSumChecksum(Bytes bytes) {
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0U));
}

// The one bounds check of all wire data. Code that takes bytes from outside tests their length first; the
// std::out_of_range is for the day it forgets.
template <class Byte>
std::span<Byte> slice(std::span<Byte> bytes, std::size_t at, std::size_t size) {
    if (at > bytes.size() || size > bytes.size() - at)
        throw std::out_of_range{"a field lies outside its bytes"};
    return bytes.subspan(at, size);
}

class ByteReader {
public:
    explicit ByteReader(Bytes source) : source{source} {}

    Bytes bytes(std::size_t at, std::size_t size) const { return slice(source, at, size); }

    // A text field, which a zero byte may end early.
    std::string text(std::size_t at, std::size_t size) const {
        return std::string{platform::upToZero(asText(bytes(at, size)))};
    }

    std::uint8_t u8(std::size_t at) const { return bytes(at, 1).front(); }
    std::uint16_t u16be(std::size_t at) const { return static_cast<std::uint16_t>(u8(at) * 256U + u8(at + 1)); }
    std::uint16_t u16le(std::size_t at) const { return static_cast<std::uint16_t>(u8(at + 1) * 256U + u8(at)); }
    std::uint32_t u32be(std::size_t at) const { return u16be(at) * 65536U + u16be(at + 2); }
    std::uint32_t u32le(std::size_t at) const { return u16le(at + 2) * 65536U + u16le(at); }

private:
    Bytes source;
};

class ByteWriter {
public:
    explicit ByteWriter(MutableBytes target) : target{target} {}

    void bytes(std::size_t at, Bytes value) { std::ranges::copy(value, slice(target, at, value.size()).begin()); }
    void fill(std::size_t at, std::size_t size, std::uint8_t value) {
        std::ranges::fill(slice(target, at, size), value);
    }

    // Cuts the text to the field's size, or fills the field up with zero bytes.
    void text(std::size_t at, std::size_t size, std::string_view value) {
        fill(at, size, 0);
        bytes(at, asBytes(value.substr(0, size)));
    }

    void u8(std::size_t at, std::uint8_t value) { fill(at, 1, value); }
    void u16be(std::size_t at, std::uint16_t value) {
        u8(at, static_cast<std::uint8_t>(value / 256U));
        u8(at + 1, static_cast<std::uint8_t>(value));
    }
    void u16le(std::size_t at, std::uint16_t value) {
        u8(at, static_cast<std::uint8_t>(value));
        u8(at + 1, static_cast<std::uint8_t>(value / 256U));
    }
    void u32le(std::size_t at, std::uint32_t value) {
        u16le(at, static_cast<std::uint16_t>(value));
        u16le(at + 2, static_cast<std::uint16_t>(value / 65536U));
    }

private:
    MutableBytes target;
};

} // namespace Q7
