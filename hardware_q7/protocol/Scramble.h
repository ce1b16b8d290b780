#pragma once

#include <array>
#include <cstdint>

namespace Q7 {

// For each value of a 4-bit group, the 4 bits that replace it.
using ScrambleTable = std::array<std::uint8_t, 16>;

// Disguises a password or card word the way the controllers expect. It is no encryption.
std::uint32_t scrambleWord(std::uint32_t word, std::uint32_t key, const ScrambleTable& table);

} // namespace Q7
