#include "hardware_q7/protocol/DoorCommands.h"

#include "platform/Text.h"

namespace Q7 {
namespace {

constexpr int firstDurationWord = 60000;
constexpr int firstRelayStateWord = 0xFDE9;

constexpr ActionWord actionWord(int value) {
    return ActionWord{static_cast<std::uint16_t>(value)};
}

constexpr ActionWord relayStateWord(RelayState state) {
    return actionWord(firstRelayStateWord + static_cast<int>(state));
}

struct FixedAction {
    int operation;
    ActionWord word;
};

constexpr auto fixedActions = std::to_array<FixedAction>({
    {1, ActionWord{0xFDEC}},
    {2, ActionWord{0xFDED}},
    {3, ActionWord{0x0000}},
    {5, relayStateWord(RelayState::automatic)},
    {6, relayStateWord(RelayState::alwaysClosed)},
    {7, relayStateWord(RelayState::alwaysOpen)},
});

struct ControlMode {
    int mode;
    RelayState state;
};

constexpr auto controlModes = std::to_array<ControlMode>({
    {1, RelayState::alwaysClosed},
    {2, RelayState::alwaysOpen},
    {3, RelayState::automatic},
});

constexpr std::size_t doorAt = 0;
constexpr std::size_t actionAt = 1;
constexpr std::size_t extraAt = 3;

} // namespace

ActionWord openFor(int milliseconds) {
    return actionWord(milliseconds / 10);
}

ActionWord openDoorAction(int operation, int milliseconds) {
    const auto* const fixed = std::ranges::find(fixedActions, operation, &FixedAction::operation);
    return fixed == fixedActions.end() ? openFor(milliseconds) : fixed->word;
}

ActionWord setRelayState(RelayState state) {
    return relayStateWord(state);
}

ActionWord setOpenDuration(int milliseconds) {
    // A negative duration would give a word below the settings, and so open the door for ten minutes.
    return actionWord(firstDurationWord + std::max(milliseconds, 0) / 100);
}

std::optional<RelayState> relayStateOf(int controlMode) {
    const auto* const found = std::ranges::find(controlModes, controlMode, &ControlMode::mode);
    if (found == controlModes.end())
        return std::nullopt;
    return found->state;
}

int controlModeOf(RelayState state) {
    const auto* const found = std::ranges::find(controlModes, state, &ControlMode::state);
    return found == controlModes.end() ? controlModes.back().mode : found->mode;
}

std::array<std::uint8_t, wordBodyLength> openDoorBody(std::uint8_t door, ActionWord action, std::uint8_t extra) {
    std::array<std::uint8_t, wordBodyLength> body{};
    ByteWriter out{body};
    out.bytes(0, controlModeBody(door, action));
    out.u8(extraAt, extra);
    return body;
}

std::array<std::uint8_t, shortBodyLength> controlModeBody(std::uint8_t door, ActionWord action) {
    std::array<std::uint8_t, shortBodyLength> body{};
    ByteWriter out{body};
    out.u8(doorAt, door);
    out.u16be(actionAt, static_cast<std::uint16_t>(action));
    return body;
}

std::array<std::uint8_t, shortBodyLength> playSoundBody(int sound, int loopCount, int direct) {
    return {static_cast<std::uint8_t>(sound), static_cast<std::uint8_t>(loopCount), static_cast<std::uint8_t>(direct)};
}

std::array<std::uint8_t, longBodyLength> textCommandBody(std::string_view text) {
    constexpr std::size_t textAt = 8;
    constexpr std::size_t textSize = longBodyLength - textAt - 1; // a zero byte always follows
    std::array<std::uint8_t, longBodyLength> body{};
    ByteWriter{body}.text(textAt, textSize, platform::cutAtCharacter(text, textSize));
    return body;
}

} // namespace Q7
