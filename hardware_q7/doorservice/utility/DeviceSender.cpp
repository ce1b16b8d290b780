#include "hardware_q7/doorservice/utility/DeviceSender.h"

#include "hardware_q7/doorservice/utility/AddressText.h"
#include "hardware_q7/doorservice/utility/NamedPipe.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/StreamManager.h"
#include "hardware_q7/protocol/PipeRequest.h"
#include "host/TQString.h"
#include "platform/FileDescriptor.h"

namespace Q7 {
namespace {

constinit const ReadOnce<int> adminPortSetting{IniFile::local, "net", "dev-admin-port", defaultDevicePort};
constinit const Setting<int> pipeEnabled{IniFile::local, "net", "enable-pipe", 1};
constinit const Setting<std::string> pipeServer{IniFile::local, "net", "pipe-server", "127.0.0.1"};
constinit const Setting<std::string> pipeName{IniFile::local, "net", "pipe-name", "ko-vex-q9"};

static_assert(pipePayloadLimit == CNamedPipe::callAnswerSize - PipeRequestHeader::size);

// The any-address names no controller; the system would deliver to this computer.
bool sendDatagram(const ACE_INET_Addr& to, Bytes bytes) {
    if (to.is_any())
        return false;
    const platform::FileDescriptor socket{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    return ::sendto(socket.get(), bytes.data(), bytes.size(), 0, static_cast<const sockaddr*>(to.get_addr()),
                    static_cast<socklen_t>(to.get_size())) >= 0;
}

// As far as the text of a setting goes.
std::string settingText(const Setting<std::string>& setting) {
    constexpr std::size_t textSize = 127;
    return std::string{platform::cutAtCharacter(setting.get(), textSize)};
}

// Selector "0": the proxy hands the bytes to the peer's endpoint and ends the call at once, collecting no answer.
// So the answer says nothing about the controller, and the result only whether the proxy took the bytes.
bool sendThroughPipe(const ACE_INET_Addr& peer, Bytes bytes) {
    if (pipeEnabled.get() == 0)
        return false;
    if (bytes.size() > pipePayloadLimit) {
        serviceLog("通信管道：发送数据%zu字节，超过%zu字节，未发送\n", bytes.size(), pipePayloadLimit);
        return false;
    }
    const auto request = encodePipeRequest({.target = addressText(peer), .selector = "0", .expectedAnswers = 1}, bytes);
    std::array<std::uint8_t, CNamedPipe::callAnswerSize> answer{};
    return request && CNamedPipe::Call(settingText(pipeServer), settingText(pipeName), *request, answer).has_value();
}

Route routeFor(FrameFormat format, const Route& route) {
    return format == FrameFormat::legacy ? Route{route.peer, Channel::datagram, route.port} : route;
}

} // namespace

std::uint16_t devAdminPort() {
    return static_cast<std::uint16_t>(adminPortSetting.get());
}

Route answerRoute(const ACE_INET_Addr& peer, Transport transport) {
    return {peer, transport == Transport::udp ? Channel::registeredOrDatagram : Channel::registered};
}

bool sendToDevice(const Route& route, Bytes bytes) {
    if (route.channel == Channel::pipe)
        return sendThroughPipe(route.peer, bytes);
    if (route.channel == Channel::datagram)
        return sendDatagram(withPort(route.peer, route.port), bytes);
    if (const auto endpoint = StreamManager::instance().find(route.peer))
        return endpoint->send(bytes, route.peer);
    return route.channel == Channel::registeredOrDatagram && sendDatagram(route.peer, bytes);
}

bool sendSingleByte(SocketBase& endpoint, LinkByte byte, const ACE_INET_Addr& peer) {
    return endpoint.send(std::array{static_cast<std::uint8_t>(byte)}, peer);
}

bool setDeviceTime(const Route& route) {
    const OwnedBytes frame = clockFrame(nowAsBcd());
    serviceLog("setDeviceTime send buffer = %s\n", host::TQString::BinaryToHex(frame).c_str());
    return sendToDevice(route, frame);
}

bool sendConnectionChange(const Route& route) {
    return sendToDevice(route, connectionChangeFrame());
}

bool sendSwipeAck(const Route& route, std::uint32_t value) {
    return sendToDevice(route, swipeAckFrame(value));
}

bool sendTextCommand(std::string_view text, const ACE_INET_Addr& peer) {
    return sendToDevice({peer, Channel::datagram, defaultDevicePort}, textCommandFrame(text));
}

bool sendControlMode(std::uint8_t mode, const ACE_INET_Addr& peer) {
    const ACE_INET_Addr to = withPort(peer, defaultDevicePort);
    serviceLog("网络通信：发送数据 %s\n", addressText(to).c_str());
    return sendDatagram(to, modeSwitchFrame(mode));
}

bool sendRemoteOpen(const Route& route, FrameFormat format, std::uint8_t door, int milliseconds, std::uint8_t flag) {
    const auto doorNumber = static_cast<std::uint8_t>(door + 1);
    return sendToDevice(routeFor(format, route), remoteOpenFrame(format, doorNumber, openFor(milliseconds), flag));
}

bool sendCommandFrame(const Route& route, FrameFormat format, ControllerCommand command, std::uint32_t value,
                      Bytes data) {
    constexpr std::size_t maxFrameSize = 10'240;
    const OwnedBytes frame = commandFrame(format, command, value, data);
    return frame.size() <= maxFrameSize && sendToDevice(routeFor(format, route), frame);
}

bool sendMessageConfirm(const Route& route, FrameFormat format, std::uint32_t value, std::string_view body) {
    return sendCommandFrame(route, format, ControllerCommand::confirmMessage, value, asBytes(body));
}

} // namespace Q7
