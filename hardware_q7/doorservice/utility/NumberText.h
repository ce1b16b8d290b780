#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Q7 {

inline std::string intToString(int value) {
    return std::to_string(value);
}

inline std::string intText(int value) {
    return intToString(value);
}

inline std::string ushortToString(std::uint16_t value) {
    return intToString(value);
}

inline void assignIntText(std::string& text, int value) {
    text = intToString(value);
}

// Brings a list's card number into the form that the readers send:
//   mode 0     unchanged
//   mode 1     the four bytes of its 32-bit value reversed, as ten digits
//   any other  its last ten characters, with zeros in front where it has fewer
std::string formatCardNo(std::string_view number, int mode);

} // namespace Q7
