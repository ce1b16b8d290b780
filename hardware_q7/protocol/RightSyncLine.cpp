#include "hardware_q7/protocol/RightSyncLine.h"

#include "hardware_q7/protocol/ControllerTime.h"
#include "platform/Text.h"

#include <array>
#include <span>
#include <vector>

namespace Q7 {
namespace {

constexpr std::string_view opening = "【";
constexpr std::string_view fixedTail = "位置=未知;";
constexpr std::size_t valueLimit = 127;

// The keys that follow the card, in the order in which the line holds them; the first entry of each form stands for
// the validity, which mode 1 gives as the name.
constexpr auto timeKeys = std::to_array<std::string_view>({"生效时间", "失效时间"});
constexpr auto nameKeys = std::to_array<std::string_view>({"名称"});
constexpr auto laterKeys = std::to_array<std::string_view>(
    {"时段", "读头", "次数余额", "位置", "类型", "反潜回", "包裹", "欠费", "用户标志1", "用户标志2", "用户标志3"});

struct Field {
    std::string_view key;
    std::string_view value;
};

// Reads "key=value;" from the front of `rest`. A value must not be empty, nor longer than the line allows.
std::optional<Field> takeField(std::string_view& rest) {
    const std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::size_t end = rest.find(';', equals + 1);
    if (end == std::string_view::npos || end == equals + 1 || end - equals - 1 > valueLimit)
        return std::nullopt;
    Field field{rest.substr(0, equals), rest.substr(equals + 1, end - equals - 1)};
    rest.remove_prefix(end + 1);
    return field;
}

// The values of the line by key, in the line's order, up to the first field that does not match.
class LineFields {
public:
    explicit LineFields(std::string_view line) {
        if (!line.starts_with(opening))
            return;
        std::string_view rest = line.substr(opening.size());
        const auto sequenceField = takeField(rest);
        if (!sequenceField || sequenceField->key != "序号")
            return;
        sequence = sequenceField->value;
        const auto cardField = takeField(rest); // whatever its key is called
        if (!cardField)
            return;
        card = cardField->value;
        const bool isNamed = rest.starts_with("名称=");
        const std::span<const std::string_view> validityKeys =
            isNamed ? std::span<const std::string_view>{nameKeys} : std::span<const std::string_view>{timeKeys};
        if (!takeKeys(rest, validityKeys))
            return;
        takeKeys(rest, laterKeys);
    }

    std::string_view sequence;
    std::string_view card;

    std::string_view operator[](std::string_view key) const {
        const auto found = std::ranges::find(values, key, &Field::key);
        return found == values.end() ? std::string_view{} : found->value;
    }

private:
    bool takeKeys(std::string_view& rest, std::span<const std::string_view> keys) {
        for (const std::string_view key : keys) {
            const auto field = takeField(rest);
            if (!field || field->key != key)
                return false;
            values.push_back(*field);
        }
        return true;
    }

    std::vector<Field> values;
};

std::int64_t numberOf(std::string_view value) {
    return platform::leadingInteger(value);
}

bool bitOf(std::string_view value) {
    return (numberOf(value) & 1) != 0;
}

std::uint32_t areaOf(std::string_view value) {
    constexpr auto areas = std::to_array<std::string_view>({"外部", "内部", "机密区"});
    const auto* const found = std::ranges::find(areas, value);
    return found == areas.end() ? 0 : static_cast<std::uint32_t>(found - areas.begin() + 1);
}

void putCard(std::string_view card, DeviceRightRecord& record, bool force3byte) {
    constexpr std::size_t idSize = 18;
    constexpr std::size_t longCardSize = 20;
    if (card.size() == idSize || card.size() == longCardSize) {
        record.setFlag(DeviceRightRecord::longCardFlag, card.size() == longCardSize);
        record.setCard(cardTextToId(card));
    } else if (hasLetter(card)) {
        ByteWriter{record.bytes()}.bytes(DeviceRightRecord::cardHighAt, rawCardBytes(card));
        record.setFlag(DeviceRightRecord::longCardFlag, true);
    } else {
        record.setCard({0, wiegandTextToNumber(card, force3byte)});
    }
}

void putValidity(const LineFields& fields, DeviceRightRecord& record) {
    if (const std::string_view name = fields["名称"]; !name.empty()) {
        record.setName(name);
        return;
    }
    const PackedDateTime start = packDateTimeText(fields["生效时间"]);
    const PackedDateTime end = packDateTimeText(fields["失效时间"]);
    record.setWord16(DeviceRightRecord::startDateAt, start.date);
    record.setWord16(DeviceRightRecord::startTimeAt, start.time);
    record.setWord16(DeviceRightRecord::endDateAt, end.date);
    record.setWord16(DeviceRightRecord::endTimeAt, end.time);
}

void putFlags(const LineFields& fields, DeviceRightRecord& record) {
    record.setFlagField(DeviceRightRecord::areaShift, 2, areaOf(fields["位置"]));
    record.setFlagField(DeviceRightRecord::typeShift, 4, static_cast<std::uint32_t>(numberOf(fields["类型"])));
    record.setFlag(DeviceRightRecord::antibackFlag, bitOf(fields["反潜回"]));
    record.setFlag(DeviceRightRecord::parcelFlag, bitOf(fields["包裹"]));
    record.setFlag(DeviceRightRecord::arrearsFlag, bitOf(fields["欠费"]));
    record.setFlag(DeviceRightRecord::userFlag1, bitOf(fields["用户标志1"]));
    record.setFlag(DeviceRightRecord::userFlag2, bitOf(fields["用户标志2"]));
    record.setFlag(DeviceRightRecord::userFlag3, bitOf(fields["用户标志3"]));
}

std::string userFlags(int flag1, int flag2) {
    return platform::formatText("用户标志1=%d;用户标志2=%d;用户标志3=0;】\n", flag1, flag2);
}

} // namespace

bool isRightLineValue(std::string_view text) {
    return text.size() <= valueLimit && text.find_first_of(std::string_view{";\r\n\0", 4}) == std::string_view::npos;
}

std::optional<std::string> rightAddLine(const RightLineValues& values) {
    return rightLineWithValues(RightOperation::write, values);
}

std::optional<std::string> rightLineWithValues(RightOperation operation, const RightLineValues& values) {
    // An empty value would end the reading of the line there, and so lose its zone, readers and count.
    const auto fits = [](std::string_view value) { return !value.empty() && isRightLineValue(value); };
    if (!fits(values.card) || !fits(values.start) || !fits(values.end))
        return std::nullopt;
    return platform::formatText("【序号=%d;卡号=%s;生效时间=%s;失效时间=%s;时段=%u;读头=%llu;次数余额=%d;",
                                static_cast<int>(operation), values.card.c_str(), values.start.c_str(),
                                values.end.c_str(), static_cast<unsigned>(values.zone),
                                static_cast<unsigned long long>(values.readers), values.count) +
           std::string{fixedTail} +
           platform::formatText("类型=0;反潜回=%d;包裹=%d;欠费=%d;", values.antiback, values.parcel, values.arrears) +
           userFlags(values.userFlag1, values.userFlag2);
}

std::optional<std::string> rightDeleteLine(std::string_view card) {
    if (card.empty() || !isRightLineValue(card))
        return std::nullopt;
    return "【序号=2;卡号=" + std::string{card} + ";生效时间=;失效时间=;时段=;读头=;次数余额=;" +
           std::string{fixedTail} + "类型=;反潜回=;包裹=;欠费=;" + userFlags(0, 0);
}

std::string rightClearLine() {
    return "【序号=4;卡号=0;生效时间=;失效时间=;时段=;读头=;次数余额=;" + std::string{fixedTail} +
           "类型=;反潜回=;包裹=;欠费=;" + userFlags(0, 0);
}

std::string parseRightText(std::string_view line, DeviceRightRecord& record, bool force3byte, std::string* sequence,
                           const CardScramble& scramble) {
    const LineFields fields{line};
    putValidity(fields, record);
    record.setZone(static_cast<std::uint16_t>(numberOf(fields["时段"])));
    record.setReaders(static_cast<std::uint64_t>(numberOf(fields["读头"])));
    record.setWord16(DeviceRightRecord::remainCountAt, static_cast<std::uint16_t>(numberOf(fields["次数余额"])));
    putFlags(fields, record);
    putCard(fields.card, record, force3byte);
    if (scramble.code != 0 && scramble.table) {
        const CardWords card = record.card();
        record.setCard({scrambleWord(card.high, scramble.code, *scramble.table),
                        scrambleWord(card.low, scramble.code, *scramble.table)});
    }
    if (sequence)
        *sequence = fields.sequence;
    return std::string{fields.card};
}

} // namespace Q7
