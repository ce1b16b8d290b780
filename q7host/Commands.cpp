#include "q7host/Commands.h"

#include "host/TQString.h"

namespace q7host {
namespace {

// clang-format off
constexpr Parameter door{"DOOR", &Arguments::door, 1, 255, "The door, counted from 1"};
// For a later door the driver sends nothing and still reports success.
constexpr Parameter settableDoor{"DOOR", &Arguments::door, 1, 3, door.help};
constexpr Parameter operation{"--operation", &Arguments::operation, 1, 7,
    "4, the default, opens for [q7] open-delayms; 1 to 3 send fixed actions; 5, 6 and 7 set mode 3, 1 and 2",
    Presence::optional};
constexpr Parameter mode{"MODE", &Arguments::mode, 1, 3,
    "1: relay contact always closed, 2: always open, 3: the controller decides"};
constexpr Parameter milliseconds{"MILLISECONDS", &Arguments::milliseconds, 0, host::ItfDoor::keepDuration - 1,
    "How long the door opens for a pass; unchanged when left out", Presence::optional};
constexpr Parameter sound{"NUMBER", &Arguments::sound, 0, 255, "The sound's number"};
// clang-format on

Outcome confirmed(int code) {
    return {code, {{"result", "confirmed"}}};
}

// For the frames whose answer the driver does not wait for.
Outcome sent(int code) {
    return {code, {{"result", "sent"}}};
}

// A site may have the driver open doors past the communicator, and then it awaits no answer.
Outcome openDoor(const Call& call) {
    const int code =
        call.driver.openDoor(call.controller.address, call.arguments.door, call.arguments.operation, call.comm);
    return call.comm->hasReceivedSinceLastSend() ? confirmed(code) : sent(code);
}

Outcome setTime(const Call& call) {
    const platform::Time now = platform::now();
    return {call.driver.setTime(call.controller.board, now, call.comm), {{"time", host::TQString::GetTimeString(now)}}};
}

Outcome getMode(const Call& call) {
    int controlMode = 0;
    int time = 0;
    const int code =
        call.driver.getControlMode(call.controller.board, call.arguments.door, controlMode, time, call.comm);
    return {code, {{"mode", std::to_string(controlMode)}, {"milliseconds", std::to_string(time)}}};
}

Outcome setMode(const Call& call) {
    const Arguments& given = call.arguments;
    return sent(
        call.driver.setControlMode(call.controller.board, given.door, given.mode, given.milliseconds, call.comm));
}

Outcome playSound(const Call& call) {
    return sent(call.driver.playSound(call.controller.board, std::to_string(call.arguments.sound), {}, call.comm));
}

Outcome clearRecords(const Call& call) {
    return confirmed(call.driver.resetRecord(call.controller.board, 0, call.comm));
}

Outcome factoryReset(const Call& call) {
    return sent(call.driver.resetToFactory(call.controller.board, call.comm));
}

} // namespace

std::span<const Command> commands() {
    static const std::vector<Command> table{
        {"open-door", "Open a door", {door, operation}, openDoor},
        {"set-time", "Set a controller's clock to this computer's local time", {}, setTime},
        {"get-mode", "Show a door's control mode and open duration", {door}, getMode},
        {"set-mode", "Set a door's control mode and open duration", {settableDoor, mode, milliseconds}, setMode},
        {"play-sound", "Play one of a controller's sounds", {sound}, playSound},
        {"clear-records", "Clear a controller's record memory (asks first)", {}, clearRecords},
        {"factory-reset", "Restore factory settings (asks first)", {}, factoryReset, "Restore factory settings?"},
    };
    return table;
}

} // namespace q7host
