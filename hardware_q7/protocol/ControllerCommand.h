#pragma once

#include <cstdint>

namespace Q7 {

// The command byte of a frame. The answer to a command carries the command plus one.
enum class ControllerCommand : std::uint8_t {
    search = 0x02,
    setNetwork = 0x04, // carries a whole device-info block
    openDoor = 0x10,   // also sets a door's control mode and open duration
    writeRight = 0x12,
    deleteRight = 0x14,
    clearRights = 0x18,
    switchMode = 0x1A,  // only as a LegacyFrame
    uploadBlock = 0x22, // of a right-store image
    setTime = 0x26,
    readTime = 0x28,
    writeFinger = 0x2A,
    deleteFinger = 0x2C,
    clearFingers = 0x2E,
    readRecord = 0x30,
    readRight = 0x34,
    pollRecord = 0x38, // the record after a position, with the controller's clock, readers and number
    clearRecords = 0x40,
    restart = 0x42,
    confirmMessage = 0x44,
    acknowledgeSwipe = 0x4A,
    playSound = 0x52,
    handOverRights = 0x56, // the service's answer to a controller that asks for its queued rights
    rightsOutcome = 0x58,  // the service's answer to the controller's report of how it stored them
    connectionChange = 0x70,
    text = 0x94,
    factoryReset = 0xF3,
    error = 0xFF, // in an answer: the request was not accepted
};

// Counted beyond a byte, so that nothing passes for the answer to 0xFF.
constexpr int answerTo(ControllerCommand command) {
    return static_cast<int>(command) + 1;
}

} // namespace Q7
