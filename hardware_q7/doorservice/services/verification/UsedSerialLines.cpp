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

} // namespace

std::string serialLine(std::string_view serial) {
    if (standsAsItIs(serial))
        return std::string{serial};
    return encodedMark + percentEncoded(serial);
}

std::string serialOfLine(std::string_view line) {
    const std::string_view content = platform::trimText(line);
    if (content.starts_with(encodedMark))
        return platform::percentUnescapedLeniently(content.substr(1));
    const std::string_view uncommented = platform::split(content, ";").front();
    return std::string{platform::trimText(platform::split(uncommented, "=").front())};
}

} // namespace Q7
