#pragma once

#include <cstddef>
#include <string_view>

namespace Q7 {

// The layout in which a controller sends an ID card: a head, the card's text and photo, and an extension text
// that a zero byte ends.
struct IdCardBlock {
    static constexpr std::string_view mark = "\xAA\xAA\xAA";
    static constexpr std::size_t textAt = 14; // the card's UCS-2 text
    static constexpr std::size_t textSize = 256;
    static constexpr std::size_t photoAt = 270;
    static constexpr std::size_t photoSize = 1024;
    static constexpr std::size_t cardSize = photoAt + photoSize; // the head, the text and the photo
    static constexpr std::size_t extensionAt = 1295;
    static constexpr std::size_t maxExtensionSize = 1024;
};

} // namespace Q7
