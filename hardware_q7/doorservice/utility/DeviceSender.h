#pragma once

#include "hardware_q7/doorservice/utility/SocketBase.h"
#include "hardware_q7/protocol/ServiceFrames.h"

// Frames from the service to controllers. Callable from any thread. Nothing here waits for a controller's answer or
// tries again; the result tells whether the bytes went out.
namespace Q7 {

enum class Channel {
    registered = 0,           // through the peer's endpoint; nothing for a stranger
    datagram = 1,             // from a socket of its own, to the route's port of the peer's IP address
    registeredOrDatagram = 2, // to a stranger as a datagram, at the peer's own port
    pipe = 3,                 // through the pipe proxy, to the peer's endpoint; at most pipePayloadLimit bytes
};

// What one request of channel 3 carries after its head.
constexpr std::size_t pipePayloadLimit = 1992;

// Where a controller listens unless it was told otherwise.
constexpr std::uint16_t defaultDevicePort = 65534;

// The port of the site's controllers, read once.
std::uint16_t devAdminPort();

struct Route {
    ACE_INET_Addr peer;
    Channel channel;
    std::uint16_t port = devAdminPort();
};

// The way back to the sender of a package.
Route answerRoute(const ACE_INET_Addr& peer, Transport transport);

bool sendToDevice(const Route& route, Bytes bytes);
bool sendSingleByte(SocketBase& endpoint, LinkByte byte, const ACE_INET_Addr& peer);

bool setDeviceTime(const Route& route);
bool sendConnectionChange(const Route& route);
bool sendSwipeAck(const Route& route, std::uint32_t value);

// Always a datagram to the default port.
bool sendTextCommand(std::string_view text, const ACE_INET_Addr& peer);
bool sendControlMode(std::uint8_t mode, const ACE_INET_Addr& peer);

// A legacy frame goes as a datagram, whatever the route's channel. Doors count from 0 here.
bool sendRemoteOpen(const Route& route, FrameFormat format, std::uint8_t door, int milliseconds, std::uint8_t flag);
bool sendCommandFrame(const Route& route, FrameFormat format, ControllerCommand command, std::uint32_t value,
                      Bytes data);
bool sendMessageConfirm(const Route& route, FrameFormat format, std::uint32_t value, std::string_view body = {});

} // namespace Q7
