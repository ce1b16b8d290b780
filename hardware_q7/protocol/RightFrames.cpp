#include "hardware_q7/protocol/RightFrames.h"

#include "hardware_q7/protocol/ControllerTime.h"
#include "host/CardId.h"

#include <algorithm>

namespace Q7 {
namespace {

using Record = DeviceRightRecord;

constexpr std::size_t idCardSize = 18;
constexpr std::size_t longCardSize = 20;

constexpr std::size_t fullAnswerSize = 4 + Record::size;

bool bit(int value) {
    return (value & 1) != 0;
}

void putCard(CardWords words, ByteWriter& out, std::size_t at) {
    out.u32le(at, words.high);
    out.u32le(at + 4, words.low);
}

void putValidity(const host::PowerInfo& right, const RightRecordContext& context, Record& record) {
    if (context.rightMode == 1) {
        record.setName(context.name);
        return;
    }
    const PackedDateTime start = packDateTimeText(right.startTime);
    const PackedDateTime end = packDateTimeText(right.endTime);
    record.setWord16(Record::startDateAt, start.date);
    record.setWord16(Record::startTimeAt, start.time);
    record.setWord16(Record::endDateAt, end.date);
    record.setWord16(Record::endTimeAt, end.time);
}

void putFlags(const host::PowerInfo& right, const RightRecordContext& context, Record& record) {
    record.setFlag(Record::antibackFlag, bit(right.antiback));
    record.setFlag(Record::parcelFlag, bit(right.parcel));
    record.setFlag(Record::arrearsFlag, bit(right.arrears));
    record.setFlag(Record::userFlag1, context.lost || bit(right.userFlag1));
    record.setFlag(Record::userFlag2, context.expired || bit(right.userFlag2));
    record.setFlag(Record::userFlag3, bit(right.userFlag3));
    record.setFlagField(Record::rightByteShift, 8, static_cast<std::uint32_t>(right.rightByte));
    record.setFlagField(Record::rightBitsShift, 3, static_cast<std::uint32_t>(right.rightBits));
    record.setFlagField(Record::areaShift, 2, 0);
    record.setFlagField(Record::typeShift, 4, static_cast<std::uint32_t>(std::clamp(context.personType, 0, 15)));
}

std::uint64_t writtenReaders(const host::PowerInfo& right, const RightRecordContext& context) {
    return context.forcedReaders ? *context.forcedReaders : right.readerMask;
}

} // namespace

CardWords rightCardWords(std::string_view fullCard, std::uint32_t number) {
    if (fullCard.size() == idCardSize || fullCard.size() == longCardSize)
        return cardTextToId(fullCard);
    return {0, number};
}

DeviceRightRecord rightRecordOf(const host::PowerInfo& right, const RightRecordContext& context) {
    Record record;
    putValidity(right, context, record);
    record.setReaders(writtenReaders(right, context));
    record.setWord16(Record::remainCountAt, static_cast<std::uint16_t>(right.remainCount));
    record.setZone(right.timeZones[0]);
    putFlags(right, context, record);

    CardWords card = rightCardWords(right.fullCard, context.fingerCard.value_or(right.GetIntFullCard()));
    record.setFlag(Record::longCardFlag, right.fullCard.size() == longCardSize);
    if (context.scramble.code != 0 && context.scramble.table)
        card = {scrambleWord(card.high, context.scramble.code, *context.scramble.table),
                scrambleWord(card.low, context.scramble.code, *context.scramble.table)};
    record.setCard(card);
    return record;
}

RightLineValues rightLineValuesOf(const host::PowerInfo& right, const RightRecordContext& context) {
    return {.card = right.fullCard,
            .start = right.startTime,
            .end = right.endTime,
            .zone = right.timeZones[0],
            .readers = writtenReaders(right, context),
            .count = right.remainCount,
            .antiback = right.antiback,
            .parcel = right.parcel,
            .arrears = right.arrears,
            .userFlag1 = context.lost || bit(right.userFlag1) ? 1 : 0,
            .userFlag2 = context.expired || bit(right.userFlag2) ? 1 : 0};
}

std::array<std::uint8_t, rightKeyBodyLength> deleteRightBody(CardWords card, std::uint64_t readers) {
    std::array<std::uint8_t, rightKeyBodyLength> body{};
    ByteWriter out{body};
    putCard(card, out, 0);
    out.u32le(8, static_cast<std::uint32_t>(readers));
    return body;
}

std::array<std::uint8_t, rightKeyBodyLength> readRightBody(int index, CardWords card) {
    constexpr int byCard = -1;
    std::array<std::uint8_t, rightKeyBodyLength> body{};
    ByteWriter out{body};
    if (index == byCard) {
        out.u32le(0, 1);
        out.u32le(4, 0xFFFFFFFF);
        putCard(card, out, 8);
    } else {
        out.u32le(0, static_cast<std::uint32_t>(index));
        out.u32le(4, 1);
    }
    return body;
}

std::optional<std::array<std::uint8_t, longBodyLength>> fingerBody(std::uint32_t fingerId,
                                                                   std::string_view templateHex) {
    constexpr std::size_t templateAt = 8;
    if (templateHex.size() != 2 * fingerTemplateSize)
        return std::nullopt;
    std::array<std::uint8_t, longBodyLength> body{};
    ByteWriter out{body};
    out.u32le(4, fingerId);
    for (std::size_t i = 0; i < fingerTemplateSize; ++i) {
        const auto byte = platform::parseUnsigned(templateHex.substr(2 * i, 2), 16);
        if (!byte)
            return std::nullopt;
        out.u8(templateAt + i, static_cast<std::uint8_t>(*byte));
    }
    return body;
}

void readRightAnswer(Bytes body, int index, int rightMode, host::PowerInfo& right) {
    constexpr std::size_t recordAt = 4;
    const std::uint32_t position = body.size() >= recordAt ? ByteReader{body}.u32le(0) : 0;
    const Record record{body.size() > recordAt ? body.subspan(recordAt) : Bytes{}};
    const bool isFull = body.size() >= fullAnswerSize;

    right.setFullCard(host::ConvertCardId(cardIdTextEx(record.bytes(), false), 0, 0));
    right.staffNumber = position == static_cast<std::uint32_t>(index) ? "" : std::to_string(position);
    if (rightMode != 1) {
        right.startTime = packedDateTimeText(record.word16(Record::startDateAt), record.word16(Record::startTimeAt));
        right.endTime = packedDateTimeText(record.word16(Record::endDateAt), record.word16(Record::endTimeAt));
    }
    right.extra = 0;
    right.readerMask = isFull ? record.readers() : record.byte(Record::readersAt);
    right.timeZones.fill(isFull ? record.zone() : record.byte(Record::zoneAt));
    right.remainCount = record.word16(Record::remainCountAt);
    right.remainCountText = std::to_string(right.remainCount);
    right.area = static_cast<int>(record.flagField(Record::areaShift, 2));
    right.type = static_cast<int>(record.flagField(Record::typeShift, 4));
}

} // namespace Q7
