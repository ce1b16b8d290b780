#pragma once

#include "hardware_q7/protocol/ControllerFrame.h"
#include "hardware_q7/protocol/Scramble.h"

#include <string_view>

// The headers of requests. Each builder takes the next number of the process-wide request sequence
// (1 to 65535, then 1 again) and may be called from any thread.
namespace Q7 {

// The target of every request of the driver: whichever controller receives the frame.
constexpr std::uint16_t anyTarget = 0xFFFF;

constexpr std::size_t shortBodyLength = 3;
constexpr std::size_t wordBodyLength = 4;
constexpr std::size_t timeBodyLength = 7;
constexpr std::size_t recordBodyLength = 8;
constexpr std::size_t rightKeyBodyLength = 16;
constexpr std::size_t writeRightBodyLength = 28;
constexpr std::size_t longBodyLength = 520;

// Clears a frame of that body length at the front of `area`, writes its header up to the command and returns the
// frame. Body, length and checksum are left to the caller: see putBody.
MutableBytes initRequest(MutableBytes area, std::uint16_t target, ControllerCommand command, std::size_t bodyLength);

// The one builder that takes no sequence number: the target and the sequence are all ones.
MutableBytes initFixedRequest(MutableBytes area, ControllerCommand command, std::size_t bodyLength);

// For a frame of any length: only the first 33 bytes are touched, and the whole area is returned.
inline MutableBytes initRequestHeader(MutableBytes area, std::uint16_t target, ControllerCommand command) {
    initRequest(area, target, command, 0);
    return area;
}

inline MutableBytes initShortRequest(MutableBytes area, std::uint16_t target, ControllerCommand command) {
    return initRequest(area, target, command, shortBodyLength);
}

inline MutableBytes initWordRequest(MutableBytes area, std::uint16_t target, ControllerCommand command) {
    return initRequest(area, target, command, wordBodyLength);
}

inline MutableBytes initOpenDoorRequest(MutableBytes area, std::uint16_t target) {
    return initWordRequest(area, target, ControllerCommand::openDoor);
}

inline MutableBytes initSetTimeRequest(MutableBytes area, std::uint16_t target) {
    return initRequest(area, target, ControllerCommand::setTime, timeBodyLength);
}

inline MutableBytes initRecordRequest(MutableBytes area, std::uint16_t target, ControllerCommand command) {
    return initRequest(area, target, command, recordBodyLength);
}

inline MutableBytes initRightKeyRequest(MutableBytes area, std::uint16_t target, ControllerCommand command) {
    return initRequest(area, target, command, rightKeyBodyLength);
}

inline MutableBytes initWriteRightRequest(MutableBytes area, std::uint16_t target) {
    return initRequest(area, target, ControllerCommand::writeRight, writeRightBodyLength);
}

inline MutableBytes initLongRequest(MutableBytes area, std::uint16_t target, ControllerCommand command) {
    return initRequest(area, target, command, longBodyLength);
}

// For a frame whose body and length were written in place.
inline std::uint8_t timeFrameChecksum(MutableBytes frame) {
    return putChecksum(frame, timeBodyLength);
}

inline std::uint8_t recordRequestChecksum(MutableBytes frame) {
    return putChecksum(frame, recordBodyLength);
}

inline std::uint8_t rightKeyRequestChecksum(MutableBytes frame) {
    return putChecksum(frame, rightKeyBodyLength);
}

inline std::uint8_t writeRightRequestChecksum(MutableBytes frame) {
    return putChecksum(frame, writeRightBodyLength);
}

inline std::uint8_t longRequestChecksum(MutableBytes frame) {
    return putChecksum(frame, longBodyLength);
}

// Writes the first six characters of the password, the last four of them scrambled. An empty password leaves the
// field as it is. The checksum does not cover the field.
void putOperatorPassword(MutableBytes frame, std::string_view password, std::uint32_t operatorKey,
                         const ScrambleTable& table);

} // namespace Q7
