#pragma once

#include <string>
#include <string_view>

// No conversion fails: what cannot be read, or has no counterpart, becomes "?". Callable from any thread.
namespace platform {

std::string gbkToUtf8(std::string_view text);
std::string utf8ToGbk(std::string_view text);

// GB18030 is GBK plus a four-byte form for every other character, so these two lose nothing.
std::string gb18030ToUtf8(std::string_view text);
std::string utf8ToGb18030(std::string_view text);

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

} // namespace platform
