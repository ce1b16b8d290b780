#include "host/PowerInfo.h"

#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

// The text form: "right1|" and then the fields in the order of the declaration, each between "|", the four
// time-zone numbers between ",". Numbers are decimal. In a text each byte outside printable ASCII, and each "%",
// "|" and ",", is "%" and two upper-case hex digits, so that the form holds only ASCII whatever the GBK texts are.
namespace host {
namespace {

constexpr std::string_view formName = "right1";
constexpr std::size_t fieldCount = 21; // the form's name and 20 fields

bool isKeptAsItIs(unsigned char byte) {
    return byte > 0x20 && byte < 0x7F && byte != '%' && byte != '|' && byte != ',';
}

std::string escaped(std::string_view text) {
    return platform::percentEscaped(text, isKeptAsItIs);
}

std::optional<std::string> unescaped(std::string_view text) {
    const auto isWritten = [](char c) { return c == '%' || isKeptAsItIs(static_cast<unsigned char>(c)); };
    if (!std::ranges::all_of(text, isWritten))
        return std::nullopt;
    return platform::percentUnescaped(text);
}

template <class Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty() || text.front() == '+')
        return std::nullopt;
    return value;
}

// Reads the fields in the order in which asString writes them; any field that does not read stops it.
class FieldReader {
public:
    explicit FieldReader(std::vector<std::string_view> fields) : fields{std::move(fields)} {}

    bool ok() const { return good; }

    void text(std::string& target) {
        if (auto value = good ? unescaped(next()) : std::nullopt)
            target = std::move(*value);
        else
            good = false;
    }

    template <class Number>
    void integer(Number& target) {
        take(target, good ? next() : std::string_view{});
    }

    void zones(std::array<std::uint16_t, 4>& target) {
        const std::vector<std::string_view> items = platform::split(good ? next() : "", ",");
        if (items.size() != target.size()) {
            good = false;
            return;
        }
        for (std::size_t i = 0; i < target.size(); ++i)
            take(target[i], items[i]);
    }

private:
    std::string_view next() { return fields.at(at++); }

    template <class Number>
    void take(Number& target, std::string_view text) {
        if (const auto value = good ? number<Number>(text) : std::nullopt)
            target = *value;
        else
            good = false;
    }

    std::vector<std::string_view> fields;
    std::size_t at = 1;
    bool good = true;
};

} // namespace

std::uint32_t PowerInfo::GetIntFullCard() const {
    return platform::parseUnsigned(fullCard).value_or(0);
}

std::string PowerInfo::asString() const {
    std::string text{formName};
    const auto add = [&](const std::string& field) { text.append("|").append(field); };
    const auto addNumber = [&](auto value) { add(std::to_string(value)); };
    add(escaped(card));
    add(escaped(fullCard));
    add(escaped(startTime));
    add(escaped(endTime));
    add(platform::formatText("%u,%u,%u,%u", timeZones[0], timeZones[1], timeZones[2], timeZones[3]));
    addNumber(readerMask);
    addNumber(remainCount);
    add(escaped(remainCountText));
    for (const int value :
         {area, type, rightByte, rightBits, antiback, parcel, arrears, userFlag1, userFlag2, userFlag3})
        addNumber(value);
    add(escaped(staffNumber));
    addNumber(extra);
    return text;
}

int PowerInfo::fromString(std::string_view text, PowerInfo& right) {
    std::vector<std::string_view> fields = platform::split(text, "|");
    if (fields.size() != fieldCount || fields.front() != formName)
        return -1;

    PowerInfo read;
    FieldReader reader{std::move(fields)};
    reader.text(read.card);
    reader.text(read.fullCard);
    reader.text(read.startTime);
    reader.text(read.endTime);
    reader.zones(read.timeZones);
    reader.integer(read.readerMask);
    reader.integer(read.remainCount);
    reader.text(read.remainCountText);
    for (int* const field : {&read.area, &read.type, &read.rightByte, &read.rightBits, &read.antiback, &read.parcel,
                             &read.arrears, &read.userFlag1, &read.userFlag2, &read.userFlag3})
        reader.integer(*field);
    reader.text(read.staffNumber);
    reader.integer(read.extra);
    if (!reader.ok())
        return -1;
    right = std::move(read);
    return 0;
}

} // namespace host
