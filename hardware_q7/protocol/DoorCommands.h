#pragma once

#include "hardware_q7/protocol/Bytes.h"
#include "hardware_q7/protocol/DeviceRunInfo.h"
#include "hardware_q7/protocol/Request.h"

#include <array>
#include <optional>
#include <string_view>

// The bodies of the door, sound, text and reset commands, for putBody.
namespace Q7 {

// What command 0x10 does to a door: below 60000 an opening, from there on a setting.
enum class ActionWord : std::uint16_t {};

ActionWord openFor(int milliseconds);

// For the host's operation numbers; those without a word of their own open for `milliseconds`.
ActionWord openDoorAction(int operation, int milliseconds);

ActionWord setRelayState(RelayState state);

// For less than 500 seconds, in tenths of a second.
ActionWord setOpenDuration(int milliseconds);

// The host's control modes, 1 to 3. An unknown state counts as mode 3.
std::optional<RelayState> relayStateOf(int controlMode);
int controlModeOf(RelayState state);

// Doors count from 1.
std::array<std::uint8_t, wordBodyLength> openDoorBody(std::uint8_t door, ActionWord action, std::uint8_t extra);
std::array<std::uint8_t, shortBodyLength> controlModeBody(std::uint8_t door, ActionWord action);

std::array<std::uint8_t, shortBodyLength> playSoundBody(int sound, int loopCount, int direct);

// The text is cut to the whole characters of its first 511 bytes.
std::array<std::uint8_t, longBodyLength> textCommandBody(std::string_view text);

constexpr std::array<std::uint8_t, wordBodyLength> factoryResetBody{14, 0, 0, 0};

} // namespace Q7
