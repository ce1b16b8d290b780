#include "hardware_q7/doorservice/utility/Encoding.h"

#include <openssl/evp.h>

namespace Q7 {
namespace {

int digitValue(char lowerCaseDigit) {
    return platform::isDigit(lowerCaseDigit) ? lowerCaseDigit - '0' : lowerCaseDigit - 'a' + 10;
}

} // namespace

bool isHexText(std::string_view text) {
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

std::optional<std::vector<std::uint8_t>> hexToBytes(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    const std::string digits = platform::toLowerAscii(hex);
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at < digits.size(); at += 2)
        bytes.push_back(static_cast<std::uint8_t>(digitValue(digits[at]) * 16 + digitValue(digits[at + 1])));
    return bytes;
}

std::string base64Encode(Bytes bytes) {
    std::string text((bytes.size() + 2) / 3 * 4, '\0');
    // The zero byte that OpenSSL adds falls on the string's own.
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    return text;
}

} // namespace Q7
