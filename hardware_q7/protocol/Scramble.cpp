#include "hardware_q7/protocol/Scramble.h"

#include <bit>

namespace Q7 {

std::uint32_t scrambleWord(std::uint32_t word, std::uint32_t key, const ScrambleTable& table) {
    std::uint32_t substituted = 0;
    for (unsigned shift = 0; shift < 32; shift += 4)
        substituted |= std::uint32_t{table[(word >> shift) & 0xFU]} << shift;
    return std::rotl(substituted ^ key, static_cast<int>(key % 32));
}

} // namespace Q7
