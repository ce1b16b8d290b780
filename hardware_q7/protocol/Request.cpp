#include "hardware_q7/protocol/Request.h"

#include <atomic>

namespace Q7 {
namespace {

using Frame = ControllerFrame;

std::atomic<std::uint16_t> requestSequence = 1;

// 0 is never sent: whoever waits for sequence number 0 takes any answer.
std::uint16_t takeSequence() {
    const std::uint16_t number = requestSequence++;
    return number != 0 ? number : requestSequence++;
}

MutableBytes initHeader(MutableBytes area, std::uint16_t target, std::uint16_t sequence, ControllerCommand command,
                        std::size_t bodyLength) {
    const MutableBytes frame = slice(area, 0, Frame::sizeFor(bodyLength));
    ByteWriter out{frame};
    out.fill(0, frame.size(), 0);
    out.fill(0, Frame::preambleSize, Frame::requestPreamble);
    out.u16be(Frame::markerAt, Frame::marker);
    out.fill(Frame::passwordAt, Frame::passwordSize, 0xFF);
    out.u16be(Frame::targetAt, target);
    out.u16le(Frame::sequenceAt, sequence);
    out.u8(Frame::commandAt, static_cast<std::uint8_t>(command));
    return frame;
}

} // namespace

MutableBytes initRequest(MutableBytes area, std::uint16_t target, ControllerCommand command, std::size_t bodyLength) {
    return initHeader(area, target, takeSequence(), command, bodyLength);
}

MutableBytes initFixedRequest(MutableBytes area, ControllerCommand command, std::size_t bodyLength) {
    return initHeader(area, anyTarget, 0xFFFF, command, bodyLength);
}

void putOperatorPassword(MutableBytes frame, std::string_view password, std::uint32_t operatorKey,
                         const ScrambleTable& table) {
    if (password.empty())
        return;
    constexpr std::size_t scrambledAt = Frame::passwordAt + 2;
    ByteWriter out{frame};
    out.text(Frame::passwordAt, Frame::passwordSize, password);
    out.u32le(scrambledAt, scrambleWord(ByteReader{frame}.u32le(scrambledAt), operatorKey, table));
}

} // namespace Q7
