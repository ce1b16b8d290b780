#include "hardware_q7/doorservice/services/verification/UsedSerialLines.h"

#include "hardware_q7/doorservice/utility/UrlText.h"
#include "platform/Text.h"

#include <algorithm>
#include <optional>

namespace Q7 {
namespace {

constexpr char encodedMark = '=';

bool standsAsItIs(std::string_view serial) {
    const auto isSpecial = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == ';' || c == '=' || byte < 0x20 || byte == 0x7F;
    };
    return std::ranges::none_of(serial, isSpecial) && platform::trimText(serial) == serial;
}

std::optional<int> hexValue(char c) {
    if (platform::isDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return std::nullopt;
}

// A "%" without two hexadecimal digits behind it stands for itself.
std::string percentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size()) {
            const auto high = hexValue(text[at + 1]);
            const auto low = hexValue(text[at + 2]);
            if (high && low) {
                decoded += static_cast<char>(*high << 4 | *low);
                at += 2;
                continue;
            }
        }
        decoded += text[at];
    }
    return decoded;
}

} // namespace

std::string serialLine(std::string_view serial) {
    if (standsAsItIs(serial))
        return std::string{serial};
    return encodedMark + percentEncoded(serial);
}

std::string serialOfLine(std::string_view line) {
    const std::string_view content = platform::trimText(line);
    if (content.starts_with(encodedMark))
        return percentDecoded(content.substr(1));
    const std::string_view uncommented = platform::split(content, ";").front();
    return std::string{platform::trimText(platform::split(uncommented, "=").front())};
}

} // namespace Q7
