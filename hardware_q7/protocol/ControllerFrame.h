#pragma once

#include "hardware_q7/protocol/Bytes.h"
#include "hardware_q7/protocol/ControllerCommand.h"

namespace Q7 {

// Reads the frame at the front of some bytes, which it does not own. Bytes from outside must pass `isWhole` or
// `isValidAnswer` before a field is read.
class ControllerFrame {
public:
    static constexpr std::size_t preambleSize = 16;
    static constexpr std::uint8_t requestPreamble = 0x55;
    static constexpr std::uint8_t answerPreamble = 0xAA;

    static constexpr std::size_t markerAt = 16;
    static constexpr std::uint16_t marker = 0xFFFF;
    static constexpr std::size_t passwordAt = 18;
    static constexpr std::size_t passwordSize = 6;
    static constexpr std::size_t targetAt = 24;   // big-endian
    static constexpr std::size_t sequenceAt = 26; // little-endian
    static constexpr std::size_t commandAt = 28;  // the checksum covers everything from here on
    static constexpr std::size_t resultAt = 29;
    static constexpr std::size_t lengthAt = 30; // big-endian
    static constexpr std::size_t bodyAt = 32;

    // Header, body and the checksum behind it.
    static constexpr std::size_t sizeFor(std::size_t bodyLength) { return bodyAt + bodyLength + 1; }

    explicit ControllerFrame(Bytes bytes) : bytes{bytes} {}

    // Whether there are as many bytes as the header asks for.
    bool isWhole() const { return bytes.size() >= sizeFor(0) && bytes.size() >= size(); }

    // Whole, with an answer's preamble and marker and the right checksum. The password field is not looked at.
    bool isValidAnswer() const;

    bool hasValidChecksum() const;

    std::uint16_t sequence() const { return ByteReader{bytes}.u16le(sequenceAt); }
    ControllerCommand command() const { return ControllerCommand{ByteReader{bytes}.u8(commandAt)}; }
    std::uint8_t result() const { return ByteReader{bytes}.u8(resultAt); }
    std::size_t bodyLength() const { return ByteReader{bytes}.u16be(lengthAt); }
    Bytes body() const { return slice(bytes, bodyAt, bodyLength()); }
    std::size_t size() const { return sizeFor(bodyLength()); }

private:
    Bytes bytes;
};

// Stores the checksum behind a body of that length, and returns it.
std::uint8_t putChecksum(MutableBytes frame, std::size_t bodyLength);

// Completes a frame that has its header: writes the body, its length and the checksum.
void putBody(MutableBytes frame, Bytes body);

} // namespace Q7
