#include "hardware_q7/doorservice/utility/ConfigCrypt.h"

#include "hardware_q7/doorservice/utility/Encoding.h"
#include "hardware_q7/doorservice/utility/SiteKeys.h"

namespace Q7 {

std::string decryptConfigValue(std::string_view value) {
    constexpr std::size_t maxBytes = 1024;
    const auto scrambled = hexToBytes(value);
    if (!scrambled || scrambled->size() > maxBytes || !isHexText(value))
        return {};

    const CryptKey key = cryptKey();
    std::string plain;
    for (const std::uint8_t byte : *scrambled) {
        const std::size_t term = (plain.size() + key.offset) * key.factor;
        plain += static_cast<char>(~(byte - term - key.constant));
    }
    return plain;
}

} // namespace Q7
