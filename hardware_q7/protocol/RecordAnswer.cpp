#include "hardware_q7/protocol/RecordAnswer.h"

#include "hardware_q7/protocol/ControllerFrame.h"
#include "hardware_q7/protocol/ControllerRecord.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace Q7 {
namespace {

// Offsets in the answer's body.
constexpr std::size_t firstCountAt = 0;
constexpr std::size_t entryAt = 4;
constexpr std::size_t secondCountAt = 20;
constexpr std::size_t thirdWordAt = 24;
constexpr std::size_t deviceTimeAt = 28;
constexpr std::size_t readersAt = 35;
constexpr std::size_t deviceNumberAt = 43;
constexpr std::size_t deviceNumberSize = 5;

// Offsets in the entry.
constexpr std::size_t dateAt = 8;
constexpr std::size_t timeAt = 10;

// Bits 3 to 7 hold the door and bits 0 to 2 the reader, each counted from 1, so that 0 names none.
constexpr unsigned readerBits = 3;

template <std::size_t size>
std::array<std::uint8_t, size> arrayAt(const ByteReader& in, std::size_t at) {
    std::array<std::uint8_t, size> out{};
    std::ranges::copy(in.bytes(at, size), out.begin());
    return out;
}

} // namespace

std::array<std::uint8_t, 8> recordRequestBody(std::uint32_t first) {
    std::array<std::uint8_t, 8> body{};
    ByteWriter out{body};
    out.u32le(0, first);
    out.u32le(4, first + 1);
    return body;
}

std::string RecordAnswer::swipeTime() const {
    const ByteReader in{entry};
    return packedDateTimeText(in.u16le(dateAt), in.u16le(timeAt));
}

int RecordAnswer::doorIndex() const {
    return (entry[readerAt] >> readerBits) - 1;
}

int RecordAnswer::readerIndex() const {
    return static_cast<int>(entry[readerAt] & ((1U << readerBits) - 1)) - 1;
}

std::optional<RecordAnswer> decodeRecordAnswer(Bytes frame, RecordAnswerPart needed) {
    const Bytes body = ControllerFrame{frame}.body();
    if (body.size() < static_cast<std::size_t>(needed))
        return std::nullopt;
    const ByteReader in{body};
    RecordAnswer answer;
    answer.firstCount = in.u32le(firstCountAt);
    answer.entry = arrayAt<RecordAnswer::entrySize>(in, entryAt);
    if (needed == RecordAnswerPart::entry)
        return answer;
    answer.secondCount = in.u32le(secondCountAt);
    answer.thirdWord = in.u32le(thirdWordAt);
    answer.deviceTime = arrayAt<std::tuple_size_v<BcdDateTime>>(in, deviceTimeAt);
    answer.readers = arrayAt<RecordAnswer::readerCount>(in, readersAt);
    if (needed == RecordAnswerPart::deviceNumber)
        answer.deviceNumber = in.text(deviceNumberAt, deviceNumberSize);
    return answer;
}

int collectedCount(const RecordAnswer& answer) {
    const std::uint32_t counted = std::min({answer.firstCount, answer.secondCount, std::uint32_t{INT_MAX - 1}});
    const bool isEmpty = std::string_view{recordKindName(answer.entry)} == "isNull";
    return static_cast<int>(counted) + (isEmpty ? 0 : 1);
}

std::string readerInfoText(const RecordAnswer& answer) {
    const auto& r = answer.readers;
    return platform::formatText("%d;%d;%d;%d;%d;%d;%d;%d", r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
}

} // namespace Q7
