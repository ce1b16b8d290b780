#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace Q7 {

// What the stages of a full upload take and give, by key. A block may be empty, which stands for none.
struct ExchangeMaps {
    std::map<std::string, int, std::less<>> integers;
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, std::span<const std::uint8_t>, std::less<>> blocks;
};

} // namespace Q7
