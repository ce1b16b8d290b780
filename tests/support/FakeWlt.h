#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

// The photo format of the fake decoders, our own: "WLf", a tag, and the colour of the bitmap's two pixels as blue,
// green and red, then bytes that never repeat so long that a photo looks damaged.
namespace test::fakeWlt {

constexpr char decodable = 'D';
constexpr char undecodable = 'x';
constexpr char late = 'L'; // the program writes the bitmap only after `lateBy`
constexpr auto lateBy = std::chrono::milliseconds{1500};
constexpr std::size_t photoSize = 1024;

inline std::string photo(char tag = decodable, std::uint8_t blue = 0x10, std::uint8_t green = 0x20,
                         std::uint8_t red = 0x30) {
    std::string bytes{"WLf"};
    bytes += tag;
    for (const std::uint8_t colour : {blue, green, red})
        bytes += static_cast<char>(colour);
    while (bytes.size() < photoSize)
        bytes += static_cast<char>(bytes.size() % 251);
    return bytes;
}

inline void putLe(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFFU);
}

// A 24-bit bitmap of two pixels, or nothing for data that are no decodable photo.
inline std::optional<std::string> bitmapOf(std::string_view wlt) {
    if (wlt.size() < 7 || !wlt.starts_with("WLf") || wlt[3] == undecodable)
        return std::nullopt;
    std::string bitmap{"BM"};
    putLe(bitmap, 62, 4);   // file size
    putLe(bitmap, 0, 4);    // reserved
    putLe(bitmap, 54, 4);   // pixels offset
    putLe(bitmap, 40, 4);   // info header size
    putLe(bitmap, 2, 4);    // width
    putLe(bitmap, 1, 4);    // height
    putLe(bitmap, 1, 2);    // planes
    putLe(bitmap, 24, 2);   // bits per pixel
    putLe(bitmap, 0, 4);    // no compression
    putLe(bitmap, 8, 4);    // image size
    putLe(bitmap, 2835, 4); // pixels per metre
    putLe(bitmap, 2835, 4);
    putLe(bitmap, 0, 4); // colours
    putLe(bitmap, 0, 4);
    const std::string_view pixel = wlt.substr(4, 3);
    bitmap.append(pixel).append(pixel).append(2, '\0'); // one row, padded to four bytes
    return bitmap;
}

inline std::string readAll(const std::string& path) {
    std::ostringstream content;
    content << std::ifstream{path, std::ios::binary}.rdbuf();
    return content.str();
}

inline std::string bitmapPathOf(const std::string& wltPath) {
    return wltPath.substr(0, wltPath.size() - 4) + ".bmp";
}

} // namespace test::fakeWlt
