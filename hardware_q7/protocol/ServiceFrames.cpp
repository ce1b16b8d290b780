#include "hardware_q7/protocol/ServiceFrames.h"

#include "platform/Text.h"

namespace Q7 {
namespace {

struct LegacyFrame {
    static constexpr std::size_t preambleSize = 16; // 55 AA, eight times
    static constexpr std::size_t commandAt = 32;    // all ones before it
    static constexpr std::size_t dataAt = 33;
};

OwnedBytes legacyFrame(ControllerCommand command, Bytes data = {}) {
    OwnedBytes frame(LegacyFrame::dataAt + data.size(), 0xFF);
    ByteWriter out{frame};
    for (std::size_t at = 0; at < LegacyFrame::preambleSize; at += 2)
        out.u16be(at, 0x55AA);
    out.u8(LegacyFrame::commandAt, static_cast<std::uint8_t>(command));
    out.bytes(LegacyFrame::dataAt, data);
    return frame;
}

OwnedBytes fixedFrame(ControllerCommand command, Bytes body = {}) {
    OwnedBytes frame(ControllerFrame::sizeFor(body.size()));
    putBody(initFixedRequest(frame, command, body.size()), body);
    return frame;
}

OwnedBytes sequencedFrame(ControllerCommand command, Bytes body = {}) {
    OwnedBytes frame(ControllerFrame::sizeFor(body.size()));
    putBody(initRequest(frame, anyTarget, command, body.size()), body);
    return frame;
}

OwnedBytes valueBody(std::uint32_t value, Bytes data = {}) {
    OwnedBytes body(sizeof value + data.size());
    ByteWriter out{body};
    out.u32le(0, value);
    out.bytes(sizeof value, data);
    return body;
}

} // namespace

OwnedBytes clockFrame(const BcdDateTime& time) {
    return fixedFrame(ControllerCommand::setTime, time);
}

OwnedBytes connectionChangeFrame() {
    return fixedFrame(ControllerCommand::connectionChange);
}

OwnedBytes remoteOpenFrame(FrameFormat format, std::uint8_t door, ActionWord action, std::uint8_t flag) {
    if (format == FrameFormat::current)
        return fixedFrame(ControllerCommand::openDoor, openDoorBody(door, action, flag));
    std::array<std::uint8_t, sizeof action> data{};
    ByteWriter{data}.u16be(0, static_cast<std::uint16_t>(action));
    return legacyFrame(ControllerCommand::openDoor, data);
}

OwnedBytes commandFrame(FrameFormat format, ControllerCommand command, std::uint32_t value, Bytes data) {
    if (format == FrameFormat::current)
        return fixedFrame(command, valueBody(value, data));
    return legacyFrame(ControllerCommand::confirmMessage);
}

OwnedBytes modeSwitchFrame(std::uint8_t mode) {
    return legacyFrame(ControllerCommand::switchMode, {&mode, 1});
}

OwnedBytes swipeAckFrame(std::uint32_t value) {
    return sequencedFrame(ControllerCommand::acknowledgeSwipe, valueBody(value));
}

OwnedBytes searchFrame() {
    return sequencedFrame(ControllerCommand::search);
}

OwnedBytes textCommandFrame(std::string_view text) {
    constexpr std::size_t maxTextSize = 500;
    return sequencedFrame(ControllerCommand::text, textCommandBody(platform::cutAtCharacter(text, maxTextSize)));
}

} // namespace Q7
