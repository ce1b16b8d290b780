#include "hardware_q7/protocol/CardNumber.h"

#include "platform/Text.h"

namespace Q7 {
namespace {

using platform::formatText;

constexpr std::size_t idDigitCount = 17;

// Too large a number must not wrap around to somebody else's card.
std::uint32_t cardWord(std::int64_t number) {
    return number < 0 || number > unreadableCard ? unreadableCard : static_cast<std::uint32_t>(number);
}

std::uint32_t leadingDigits(std::string_view text, std::size_t at, std::size_t size) {
    if (at >= text.size() || !platform::isDigit(text[at]))
        return 0;
    return cardWord(platform::leadingInteger(text.substr(at, size)));
}

} // namespace

CardWords readCardWords(Bytes record) {
    const ByteReader in{record};
    return {in.u32le(0), in.u32le(4)};
}

char idCheckChar(std::string_view id) {
    constexpr std::array<int, idDigitCount> weights{7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    constexpr std::string_view checkCharacters = "10X98765432";
    int sum = 0;
    for (std::size_t at = 0; at < std::min(id.size(), weights.size()); ++at) {
        if (platform::isDigit(id[at]))
            sum += (id[at] - '0') * weights[at];
    }
    return checkCharacters[static_cast<std::size_t>(sum % 11)];
}

std::string cardIdText(CardWords card, bool asWiegand, bool isLongCard) {
    if (card.high == 0) {
        return asWiegand ? formatText("%03u,%05u", (card.low >> 16U) & 0xFFU, card.low & 0xFFFFU)
                         : formatText("%010u", card.low);
    }
    const std::string id = formatText("%08u%09u", card.high, card.low);
    if (!isLongCard && id.size() == idDigitCount)
        return id + idCheckChar(id);
    return formatText("%010u%010u", card.high, card.low);
}

std::string cardIdTextEx(Bytes rightRecord, bool asWiegand) {
    constexpr std::size_t flagsAt = 20;
    constexpr std::uint32_t longCardFlag = 1;
    const bool isLongCard = (ByteReader{rightRecord}.u32le(flagsAt) & longCardFlag) != 0;
    return cardIdText(readCardWords(rightRecord), asWiegand, isLongCard);
}

CardWords cardTextToId(std::string_view text) {
    if (text.size() == 20)
        return {leadingDigits(text, 0, 10), leadingDigits(text, 10, 10)};
    return {leadingDigits(text, 0, 8), leadingDigits(text, 8, 9)};
}

std::array<std::uint8_t, 8> rawCardBytes(std::string_view text) {
    std::array<std::uint8_t, 8> bytes{};
    ByteWriter{bytes}.text(0, bytes.size(), text);
    return bytes;
}

bool hasLetter(std::string_view text) {
    return std::ranges::any_of(text, [](unsigned char byte) {
        return byte > 0x7F || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
    });
}

std::uint32_t wiegandTextToNumber(std::string_view text, bool low24BitsOnly) {
    const auto fields = platform::split(text, ",");
    if (fields.size() == 1) {
        const std::int64_t number = platform::leadingInteger(text);
        return cardWord(low24BitsOnly ? number & 0xFFFFFF : number);
    }
    const auto facility = platform::parseUnsigned(platform::trimText(fields[0]));
    if (fields[0].size() != 3 || !facility)
        return unreadableCard;
    return cardWord(std::int64_t{*facility} * 65536 + cardWord(platform::leadingInteger(fields[1])));
}

} // namespace Q7
