#pragma once

#include "platform/FileDescriptor.h"
#include "tests/support/Frames.h"

namespace test {

// A controller's socket towards the door service, on loopback. It says and hears only what a test tells it to.
class Peer {
public:
    enum Protocol { udp, tcp };

    // To the service on 127.0.0.1. Over UDP it then hears only what comes from that port.
    static Peer connect(Protocol protocol, std::uint16_t servicePort, const std::string& ownIp = "127.0.0.1",
                        std::uint16_t ownPort = 0);

    // Hears anybody.
    static Peer listeningAt(const std::string& ip, std::uint16_t port = 0, Protocol protocol = udp);

    // "a.b.c.d:port"
    std::string address() const;
    std::uint16_t port() const;

    void send(const Frame& bytes) const;

    // The same with a length prefix where the protocol needs one.
    void sendPackage(const Frame& package) const { send(protocol == tcp ? prefixed(package) : package); }

    // The next datagram, or the next `size` bytes of a connection; fewer when they do not come.
    Frame receive(std::size_t size = 2048) const;

    // Whether the service ends the connection before it sends anything more.
    bool getsClosed() const;

    // Drops the datagrams that have come and are not read yet.
    void discardWaiting() const;

    // Has the closing of the socket reset its connection.
    void resetOnClose() const;

private:
    Peer(Protocol protocol, const std::string& ip, std::uint16_t port);

    Protocol protocol;
    platform::FileDescriptor socket;
};

// A bare socket from ownIp to the service on 127.0.0.1, for a test that handles the descriptor itself. Throws when it
// cannot be bound or connected.
platform::FileDescriptor connectedSocket(Peer::Protocol protocol, const std::string& ownIp, std::uint16_t servicePort);

} // namespace test
