#pragma once

#include "hardware_q7/protocol/Bytes.h"
#include "hardware_q7/protocol/CardNumber.h"
#include "hardware_q7/protocol/ControllerTime.h"

#include <array>
#include <optional>
#include <string>

// A controller's answer to a record request: one entry of its record log and what it says of itself.
namespace Q7 {

// The body of both record requests: the first position asked for and the one behind it.
std::array<std::uint8_t, 8> recordRequestBody(std::uint32_t first);

// How much of the answer a caller reads, as the body length that it needs.
enum class RecordAnswerPart : std::size_t {
    entry = 20,        // the count word and the entry's first 16 bytes
    deviceState = 43,  // and the two further words, the controller's clock and its readers
    deviceNumber = 48, // and the controller's number
};

struct RecordAnswer {
    static constexpr std::size_t entrySize = 16;
    static constexpr std::size_t readerCount = 8;

    std::uint32_t firstCount = 0;
    std::array<std::uint8_t, entrySize> entry{}; // as recordKindName and recordCardText read it
    // Zero or empty where the caller did not ask for them.
    std::uint32_t secondCount = 0;
    std::uint32_t thirdWord = 0;
    BcdDateTime deviceTime{};
    std::array<std::uint8_t, readerCount> readers{}; // bit 3 set: the reader leads out
    std::string deviceNumber;

    CardWords card() const { return readCardWords(entry); }
    std::string swipeTime() const;
    // From 0; -1 where the entry names none.
    int doorIndex() const;
    int readerIndex() const;
    int result() const { return entry[resultAt]; }
    int flags() const { return entry[flagsAt] & 0x03; }

    static constexpr std::size_t readerAt = 12;
    static constexpr std::size_t resultAt = 13;
    static constexpr std::size_t flagsAt = 14; // and the kind above them
};

// None when the frame's body is shorter than `needed`. The frame must be a valid answer.
std::optional<RecordAnswer> decodeRecordAnswer(Bytes frame, RecordAnswerPart needed);

// How many entries the collecting caller may count on: the smaller of the two counts, and the entry itself unless it
// is empty.
int collectedCount(const RecordAnswer& answer);

// The reader bytes as "%d;%d;%d;%d;%d;%d;%d;%d".
std::string readerInfoText(const RecordAnswer& answer);

} // namespace Q7
