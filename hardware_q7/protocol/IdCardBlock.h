#pragma once

#include <cstddef>
#include <string_view>

namespace Q7 {

// The layout in which a controller sends an ID card: a head, the card's text and photo, and an extension text
// that a zero byte ends.
struct IdCardBlock {
    static constexpr std::string_view mark = "\xAA\xAA\xAA";
    static constexpr std::size_t extensionAt = 1295;
    static constexpr std::size_t maxExtensionSize = 1024;
};

} // namespace Q7
