#pragma once

#include "hardware_q7/doorservice/utility/SocketBase.h"

#include <ace/SOCK_Dgram.h>

#include <array>

namespace Q7 {

// One UDP socket for any number of peers.
class DgramEndPointBase : public SocketBase {
public:
    // The handle is invalid when the socket cannot be opened on that address.
    explicit DgramEndPointBase(const ACE_INET_Addr& local);
    ~DgramEndPointBase() override;

    ACE_HANDLE get_handle() const override { return socket.get_handle(); }

    // What has not been read yet of the datagram that `receiveDatagram` took.
    ssize_t recv(MutableBytes buffer) override;

protected:
    // Takes the next datagram off the socket and gives its sender. A failure is logged; a datagram of more than
    // 2,048 bytes is one. With `mayFindNone`, an empty socket is no failure.
    std::optional<ACE_INET_Addr> receiveDatagram(bool mayFindNone = false);

    bool sendAll(Bytes bytes, const ACE_INET_Addr& peer) override;

private:
    ACE_SOCK_Dgram socket;
    std::array<std::uint8_t, 2048> dgramData{};
    Bytes unread; // within `dgramData`
};

} // namespace Q7
