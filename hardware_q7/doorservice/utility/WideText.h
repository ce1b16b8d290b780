#pragma once

#include <string>
#include <string_view>

// A text ends at its first zero character. A character that does not convert becomes "?".
namespace Q7 {

enum class CodePage : unsigned { system = 0, gbk = 936, utf8 = 65001 };

std::u16string toWide(CodePage codePage, std::string_view text);

// Logs and gives the empty text when the text is empty, or when the result and a zero byte behind it would not
// fit into `bufferLength` bytes.
std::string UNICODE2LOCAL(std::u16string_view text, CodePage codePage, std::size_t bufferLength);

} // namespace Q7
