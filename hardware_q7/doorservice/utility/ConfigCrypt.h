#pragma once

#include <string>
#include <string_view>

namespace Q7 {

// The plain text of a setting whose key ends in "-crypt". Empty for a value that is not pairs of hex digits or
// holds more than 1,024 bytes.
std::string decryptConfigValue(std::string_view value);

} // namespace Q7
