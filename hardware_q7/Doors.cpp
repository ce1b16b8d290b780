#include "hardware_q7/CDoorQ7.h"
#include "hardware_q7/DriverTrace.h"
#include "hardware_q7/doorservice/utility/DeviceSender.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/DoorCommands.h"
#include "host/UdpCommunicator.h"

namespace Q7 {
namespace {

using platform::formatText;

constexpr Setting<int> openDoorTimeout{IniFile::driver, "q7", "open-door-timeouts", 0}; // 0: the driver's time-out
constexpr Setting<int> openDoorRetries{IniFile::driver, "q7", "open-door-retryTimes", 0};
const ReadOnce<int> openDoorByAddress{IniFile::driver, "q7", "open-door-by-remote-addr", 0};

// From this door on the relays are extensions, which have no settings of their own.
constexpr int firstExtensionDoor = 4;
constexpr Relay extensionRelay{RelayState::automatic, 3000};

// Through the door service's sender, which awaits no answer. Without a communicator only a controller that is
// connected to the service is reached.
int openDoorByAdminPort(std::string_view address, std::uint8_t door, ActionWord action, bool hasCommunicator) {
    const auto peer = host::parseAddress(address);
    if (!peer)
        return -1;
    const Route route{*peer, hasCommunicator ? Channel::registeredOrDatagram : Channel::registered};
    return sendToDevice(route, remoteOpenFrame(FrameFormat::current, door, action, 0)) ? 0 : -1;
}

} // namespace

int CDoorQ7::openDoor(const std::string& address, int door, int operation, ICommunicator* comm) {
    const auto doorNumber = static_cast<std::uint8_t>(door);
    const auto extra = static_cast<std::uint8_t>(door >> 16);
    const ActionWord action = openDoorAction(operation, openDelayMs);
    if (openDoorByAddress.get() != 0 && address.find(':') != std::string::npos) {
        trace(TraceLevel::detail,
              formatText("CDoorQ7::openDoor[综合板远程开门***通过地址***] call with address=%s,door=%d,op=%d,comm=%p",
                         address.c_str(), door, operation, static_cast<void*>(comm)));
        return openDoorByAdminPort(address, doorNumber, action, comm != nullptr);
    }

    const MsgPtr request = allocMsg();
    putBody(initOpenDoorRequest(request->data, anyTarget), openDoorBody(doorNumber, action, extra));

    const int ownTimeout = openDoorTimeout.get();
    int code = 0;
    sendRequest(*request, &code, ownTimeout != 0 ? ownTimeout : getTimeout(), comm, openDoorRetries.get());
    trace(TraceLevel::detail,
          formatText("CDoorQ7::openDoor[综合板远程开门] call with address=%s,door=%d,op=%d,comm=%p return %d",
                     address.c_str(), door, operation, static_cast<void*>(comm), code));
    return code == 0 ? 0 : -1;
}

int CDoorQ7::setControlMode(const std::string& board, int door, int mode, int time, ICommunicator* comm) {
    if (door >= firstExtensionDoor) {
        trace(TraceLevel::warning,
              formatText("调用setControlMode配置综合门禁控制器=%s，不支持对扩展继电器配置！", board.c_str()));
        return 0;
    }
    const auto state = relayStateOf(mode);
    if (!state)
        return -1;

    const auto sendAction = [&](ActionWord action) {
        const MsgPtr request = allocMsg();
        putBody(initShortRequest(request->data, anyTarget, ControllerCommand::openDoor),
                controlModeBody(static_cast<std::uint8_t>(door), action));
        return sendRequest(*request, comm);
    };
    const int result = sendAction(setRelayState(*state));
    return wasSent(result) && time < keepDuration ? sendAction(setOpenDuration(time)) : result;
}

int CDoorQ7::getControlMode(const std::string& board, int door, int& mode, int& time, ICommunicator* comm) {
    DeviceUIInfo info;
    bool isExtended = false;
    if (door < 1 || getDeviceUIInfo(board, info, isExtended, comm) < 0)
        return -1;

    const Relay relay =
        door < firstExtensionDoor ? info.runInfo.relay(static_cast<std::size_t>(door - 1)) : extensionRelay;
    mode = controlModeOf(relay.state);
    time = relay.openMilliseconds;
    return 0;
}

} // namespace Q7
