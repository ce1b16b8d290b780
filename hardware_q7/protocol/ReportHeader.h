#pragma once

#include "hardware_q7/protocol/Bytes.h"

namespace Q7 {

enum class ReportKind : std::uint8_t {
    eventLog = 1,
    cardRecord = 2,
    idCardRecord = 3,
    connectionCheck = 4,
    deviceMessage = 5,
    signalChange = 6,
    operationLog = 7,
    rightSyncRequest = 8,
    rightSyncResult = 9,
    timeRequest = 10,
};

// Reads the head of a controller's report, and the payload behind it, from bytes that it does not own. Bytes from
// outside must pass `isThere` before a field is read.
class ReportHeader {
public:
    static constexpr std::size_t markerAt = 0;
    static constexpr std::uint8_t marker = 0xC8;
    static constexpr std::size_t kindAt = 1;
    static constexpr std::size_t payloadLengthAt = 2; // big-endian
    static constexpr std::size_t recordFlagAt = 4;    // little-endian
    static constexpr std::size_t size = 8;

    explicit ReportHeader(Bytes bytes) : bytes{bytes} {}

    bool isThere() const { return bytes.size() >= size && ByteReader{bytes}.u8(markerAt) == marker; }

    ReportKind kind() const { return ReportKind{ByteReader{bytes}.u8(kindAt)}; }
    std::size_t payloadLength() const { return ByteReader{bytes}.u16be(payloadLengthAt); }
    std::uint32_t recordFlag() const { return ByteReader{bytes}.u32le(recordFlagAt); }

    // Ends at a zero byte, after 511 bytes, or where the bytes do.
    std::string payloadText() const;

private:
    Bytes bytes;
};

// Whether the message is a header and exactly the payload that it announces. Any other message is a swipe.
bool isReport(Bytes message);

OwnedBytes makeReport(ReportKind kind, std::uint32_t recordFlag, std::string_view payload);

// What a controller calls itself in the payload of a connection check.
struct DeviceIds {
    std::string globalId;
    std::string shortId;
};

// Both are empty when the text has too few fields.
DeviceIds announcedIds(std::string_view payloadText);

} // namespace Q7
