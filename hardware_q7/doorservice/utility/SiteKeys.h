#pragma once

#include "hardware_q7/protocol/Scramble.h"

#include <cstdint>

// The keys that a site shares with its controllers and tools. Each is read at its first use. A malformed setting
// is reported, without its value, and gives way to the default. No key may reach a log.
namespace Q7 {

std::uint32_t operatorKey();

const ScrambleTable& scrambleTable();

struct CryptKey {
    std::uint8_t offset;
    std::uint8_t factor;
    std::uint8_t constant;
};

CryptKey cryptKey();

} // namespace Q7
