#include "bench/Swipe.h"

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

// The request layout that controllers take: a preamble of 0x55, marker, password and target, then from byte 28 on
// the command, the result, the body's length and the body, and a checksum of all from the command on.
constexpr std::size_t commandAt = 28;
constexpr std::size_t bodyAt = 32;
constexpr std::uint8_t ackCommand = 0x4A;
constexpr std::uint8_t confirmCommand = 0x44;
constexpr std::uint8_t openCommand = 0x10;
constexpr std::size_t ackBodySize = 4;
constexpr std::size_t reportHeaderSize = 8;

std::uint32_t le32(std::span<const std::uint8_t> bytes) {
    return bytes[0] | bytes[1] << 8U | bytes[2] << 16U | static_cast<std::uint32_t>(bytes[3]) << 24U;
}

// Whether a frame with this command and a body of `bodySize` bytes starts at `at`.
bool isFrameAt(std::span<const std::uint8_t> bytes, std::size_t at, std::uint8_t command, std::size_t bodySize) {
    const std::size_t size = bodyAt + bodySize + 1;
    if (at + size > bytes.size() || bytes[at] != 0x55 || bytes[at + commandAt] != command ||
        bytes[at + commandAt + 2] != bodySize / 256 || bytes[at + commandAt + 3] != bodySize % 256)
        return false;
    std::uint8_t sum = 0;
    for (std::size_t offset = commandAt; offset + 1 < size; ++offset)
        sum = static_cast<std::uint8_t>(sum + bytes[at + offset]);
    return sum == bytes[at + size - 1];
}

// The words that frames of `command` with a body of one word carry, wherever they are in `bytes`.
std::vector<std::uint32_t> wordsOf(std::span<const std::uint8_t> bytes, std::uint8_t command) {
    std::vector<std::uint32_t> found;
    for (std::size_t at = 0; at + bodyAt + ackBodySize < bytes.size(); ++at) {
        if (isFrameAt(bytes, at, command, ackBodySize))
            found.push_back(le32(bytes.subspan(at + bodyAt, ackBodySize)));
    }
    return found;
}

} // namespace

std::string cardOf(std::uint32_t index) {
    char card[16];
    std::snprintf(card, sizeof card, "%010u", 1'000'000'000U + index);
    return card;
}

std::string swipeText(const std::string& card, std::uint32_t ackNo) {
    return card + "|1|BENCH|5|2026-12-29 10:00:00|1|1|1||||||||" + std::to_string(ackNo);
}

Bytes connectionCheck(const std::string& globalId) {
    constexpr std::size_t headerSize = 8;
    const std::string payload = "1|||||" + globalId;
    Bytes report(headerSize + payload.size());
    report[0] = 0xC8;
    report[1] = 0x04;
    report[2] = static_cast<std::uint8_t>(payload.size() / 256);
    report[3] = static_cast<std::uint8_t>(payload.size());
    std::ranges::copy(payload, report.begin() + headerSize);
    return report;
}

Bytes prefixed(const std::string& package) {
    constexpr std::size_t prefixSize = 4;
    Bytes bytes(prefixSize + package.size());
    bytes[2] = static_cast<std::uint8_t>(package.size() / 256);
    bytes[3] = static_cast<std::uint8_t>(package.size());
    std::ranges::copy(package, bytes.begin() + prefixSize);
    return bytes;
}

std::vector<std::uint32_t> acknowledgements(std::span<const std::uint8_t> bytes) {
    return wordsOf(bytes, ackCommand);
}

Bytes cardRecord(const std::string& card, std::uint32_t flag) {
    const std::string payload = card + "|1|BENCH|0|2026-12-29 10:00:00|1|1|1|||||||0|0";
    Bytes report(reportHeaderSize + payload.size());
    report[0] = 0xC8;
    report[1] = 0x02;
    report[2] = static_cast<std::uint8_t>(payload.size() / 256);
    report[3] = static_cast<std::uint8_t>(payload.size());
    for (std::size_t at = 0; at < 4; ++at)
        report[4 + at] = static_cast<std::uint8_t>(flag >> (8 * at));
    std::ranges::copy(payload, report.begin() + reportHeaderSize);
    return report;
}

std::vector<std::uint32_t> confirmations(std::span<const std::uint8_t> bytes) {
    return wordsOf(bytes, confirmCommand);
}

bool holdsRemoteOpen(std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at + bodyAt < bytes.size(); ++at) {
        if (isFrameAt(bytes, at, openCommand, 4))
            return true;
    }
    return false;
}

} // namespace bench
