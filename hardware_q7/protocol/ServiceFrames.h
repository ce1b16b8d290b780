#pragma once

#include "hardware_q7/protocol/ControllerCommand.h"
#include "hardware_q7/protocol/ControllerTime.h"
#include "hardware_q7/protocol/DoorCommands.h"

// The frames that the door service sends of its own accord. None carries the operator password.
namespace Q7 {

// A LegacyFrame, which older controllers speak, has neither a length nor a checksum.
enum class FrameFormat { legacy, current };

// These take no sequence number.
OwnedBytes clockFrame(const BcdDateTime& time);
OwnedBytes connectionChangeFrame();

// Doors count from 1. The legacy form has room for the action only.
OwnedBytes remoteOpenFrame(FrameFormat format, std::uint8_t door, ActionWord action, std::uint8_t flag);

// The body is `value` and then `data`. The legacy form is a bare confirmation, whatever the arguments.
OwnedBytes commandFrame(FrameFormat format, ControllerCommand command, std::uint32_t value, Bytes data);

// Always in the legacy form.
OwnedBytes modeSwitchFrame(std::uint8_t mode);

// These take the next number of the request sequence.
OwnedBytes swipeAckFrame(std::uint32_t value);
OwnedBytes searchFrame();

// The text is cut to the whole characters of its first 500 bytes.
OwnedBytes textCommandFrame(std::string_view text);

} // namespace Q7
