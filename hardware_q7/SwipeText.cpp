#include "hardware_q7/SwipeText.h"

#include "platform/Text.h"

#include <optional>

namespace Q7 {
namespace {

constexpr std::size_t maxSignalTextSize = 127;

std::string field(const std::vector<std::string_view>& fields, std::size_t index, std::size_t maxSize = 0) {
    if (index >= fields.size())
        return {};
    return std::string{maxSize == 0 ? fields[index] : fields[index].substr(0, maxSize)};
}

// A number as a scan of "%d" or "%u" takes it from the start of a field: blanks, a sign and at least one digit.
struct ScannedNumber {
    std::optional<std::int64_t> value; // none when the field does not start with a number
    bool isWhole = false;              // the number is all of the field, so the scan goes on behind it
};

ScannedNumber scanNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    std::size_t digits = at;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-'))
        ++digits;
    std::size_t end = digits;
    while (end < text.size() && platform::isDigit(text[end]))
        ++end;
    if (end == digits)
        return {};
    return {platform::leadingInteger(text.substr(at)), end == text.size()};
}

} // namespace

SwipeFields readSwipeText(std::string_view text) {
    constexpr std::size_t plainNumberSize = 10;
    SwipeFields fields;
    const auto parts = platform::split(text, "|");
    if (parts.size() == 1) {
        fields[SwipeFields::number] = text.substr(0, plainNumberSize);
        return fields;
    }
    for (std::size_t index = 0; index < SwipeFields::count; ++index)
        fields[index] = field(parts, index);
    return fields;
}

void takeSwipeFields(SwipeFields& fields, std::string_view text) {
    const auto parts = platform::split(text, "|");
    if (parts.size() <= 1)
        return;
    for (std::size_t index = 1; index < SwipeFields::count; ++index)
        fields[index] = field(parts, index);
}

// The fields in the order of "%d;%d|%[^|]|%[^|]|%u|%u|%u|%u|%u|%u|%u|%u": the first that does not match ends the
// reading, and what follows it stays empty.
SignalText readSignalText(std::string_view payload) {
    constexpr std::size_t deviceField = 1;
    constexpr std::size_t secondField = 2;
    constexpr std::size_t firstInfoField = 3;
    SignalText signal;
    const auto fields = platform::split(payload, "|");
    const auto bits = platform::split(fields.front(), ";");
    if (bits.size() != 2)
        return signal;
    const ScannedNumber newBits = scanNumber(bits[0]);
    const ScannedNumber oldBits = scanNumber(bits[1]);
    if (!newBits.value || !newBits.isWhole || !oldBits.value || !oldBits.isWhole)
        return signal;
    signal.newBits = static_cast<int>(*newBits.value);
    signal.oldBits = static_cast<int>(*oldBits.value);
    signal.device = field(fields, deviceField, maxSignalTextSize);
    if (signal.device.empty())
        return signal;
    signal.second = field(fields, secondField, maxSignalTextSize);
    if (signal.second.empty())
        return signal;
    for (std::size_t index = 0; index < signal.info.size(); ++index) {
        const ScannedNumber number = scanNumber(field(fields, firstInfoField + index));
        if (!number.value)
            break;
        signal.info.at(index) = static_cast<std::uint32_t>(*number.value);
        if (!number.isWhole)
            break;
    }
    return signal;
}

} // namespace Q7
