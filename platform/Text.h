#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Texts are GBK bytes. The second byte of a character can look like `|`, `\`, `@` or a letter, so whatever
// looks for such bytes belongs here, where whole characters are stepped over.
namespace platform {

// The bytes of the character at `at`: 2 for a lead byte with a second byte that can follow it, else 1.
std::size_t characterLength(std::string_view text, std::size_t at);

// printf into a text. Only for formats that stand in the source, never for one from a setting.
[[gnu::format(printf, 1, 2)]] std::string formatText(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string vformatText(const char* format, std::va_list arguments);

// The fields between any of the ASCII `separators`, empty ones included: n separators give n + 1 fields.
std::vector<std::string_view> split(std::string_view text, std::string_view separators);

// `from` is ASCII and not empty.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// Fills a template from a setting: each `%s`, `%d` and `%02d` takes the next value, and `%%` gives `%`. Anything
// else after a `%` stays as it is, and so does a placeholder for which no value is left.
std::string fillTemplate(std::string_view text, const std::vector<std::string>& values);

std::string toLowerAscii(std::string_view text);

// Whether `part` stands in the text from the start of one of its characters. An empty part is never found.
bool containsText(std::string_view text, std::string_view part);

// The longest start of the text that has at most `size` bytes and ends with a whole character.
std::string_view cutAtCharacter(std::string_view text, std::size_t size);

// Without the white space, bells and backspaces at both ends.
std::string_view trimText(std::string_view text);

// The decimal number, with or without sign, that follows any leading blanks; 0 when there is none.
// One that does not fit gives the nearest that does.
std::int64_t leadingInteger(std::string_view text);

// The value of a text that is digits of `base` and nothing else.
std::optional<std::uint32_t> parseUnsigned(std::string_view text, int base = 10);

// "a.b.c.d": four decimal numbers of at most three digits, each up to 255, and nothing else.
std::optional<std::array<std::uint8_t, 4>> parseIpv4(std::string_view text);

// Each byte for which `keep` is false becomes "%XX", in upper-case hexadecimal.
std::string percentEscaped(std::string_view text, bool (*keep)(unsigned char byte));

// Each "%XX" becomes its byte; nothing when a "%" lacks two hexadecimal digits.
std::optional<std::string> percentUnescaped(std::string_view text);

// Each "%XX" becomes its byte; a "%" without two hexadecimal digits stands for itself.
std::string percentUnescapedLeniently(std::string_view text);

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

template <class Char>
constexpr std::basic_string_view<Char> upToZero(std::basic_string_view<Char> text) {
    return text.substr(0, text.find(Char{}));
}

} // namespace platform
