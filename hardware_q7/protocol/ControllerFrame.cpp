#include "hardware_q7/protocol/ControllerFrame.h"

namespace Q7 {
namespace {

using Frame = ControllerFrame;

std::uint8_t checksumOf(Bytes frame, std::size_t bodyLength) {
    return byteSumChecksum(slice(frame, Frame::commandAt, Frame::bodyAt - Frame::commandAt + bodyLength));
}

} // namespace

bool ControllerFrame::isValidAnswer() const {
    const auto isPreamble = [](std::uint8_t byte) { return byte == answerPreamble; };
    return isWhole() && std::ranges::all_of(bytes.first(preambleSize), isPreamble) &&
           ByteReader{bytes}.u16be(markerAt) == marker && hasValidChecksum();
}

bool ControllerFrame::hasValidChecksum() const {
    return ByteReader{bytes}.u8(bodyAt + bodyLength()) == checksumOf(bytes, bodyLength());
}

std::uint8_t putChecksum(MutableBytes frame, std::size_t bodyLength) {
    const std::uint8_t checksum = checksumOf(frame, bodyLength);
    ByteWriter{frame}.u8(Frame::bodyAt + bodyLength, checksum);
    return checksum;
}

void putBody(MutableBytes frame, Bytes body) {
    ByteWriter out{frame};
    out.bytes(Frame::bodyAt, body);
    out.u16be(Frame::lengthAt, static_cast<std::uint16_t>(body.size()));
    putChecksum(frame, body.size());
}

} // namespace Q7
