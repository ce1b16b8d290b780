#pragma once

#include "hardware_q7/doorservice/utility/SocketBase.h"

#include <algorithm>
#include <functional>

namespace fuzz {

// An endpoint of the service without a socket: its next receive gives `toReceive`, once, and what the service sends
// through it goes to `onSend`, if set, and is otherwise dropped. So a target reaches the service's receiving and
// answering without any network traffic.
class QuietEndpoint final : public Q7::SocketBase {
public:
    explicit QuietEndpoint(Q7::Transport transport) : SocketBase{transport} {}

    ssize_t recv(Q7::MutableBytes buffer) override {
        const std::size_t size = std::min(buffer.size(), toReceive.size());
        std::copy_n(toReceive.begin(), size, buffer.begin());
        toReceive = {};
        return static_cast<ssize_t>(size);
    }

    Q7::Bytes toReceive;

    std::function<void(Q7::Bytes bytes, const ACE_INET_Addr& peer)> onSend;

protected:
    bool sendAll(Q7::Bytes bytes, const ACE_INET_Addr& peer) override {
        if (onSend)
            onSend(bytes, peer);
        return true;
    }
};

} // namespace fuzz
