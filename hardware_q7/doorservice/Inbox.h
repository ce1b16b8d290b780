#pragma once

#include "hardware_q7/doorservice/utility/AddressText.h"
#include "hardware_q7/protocol/Recognition.h"
#include "platform/Clock.h"

namespace Q7 {

// What one peer has sent and the service has not yet taken as packages. The bytes of two peers never meet.
class Inbox {
public:
    explicit Inbox(const ACE_INET_Addr& peer) : peer{peer}, remote{addressText(peer)} {}

    const ACE_INET_Addr peer;
    const std::string remote;

    Bytes held() const { return recvBuffer; }
    std::size_t room() const { return receiveBufferSize - recvBuffer.size(); }

    // Since when the bytes at the front have been waiting there.
    platform::Time waitingSince() const { return frontSince; }

    // Keeps as many as there is room for.
    void append(Bytes bytes) {
        if (recvBuffer.empty())
            frontSince = platform::now();
        bytes = atMost(bytes, room());
        recvBuffer.insert(recvBuffer.end(), bytes.begin(), bytes.end());
    }

    void consumeReceiveBuffer(std::size_t count) {
        recvBuffer.erase(recvBuffer.begin(), recvBuffer.begin() + std::ssize(slice(held(), 0, count)));
        frontSince = platform::now();
    }

    void resetReceiveBuffer() { recvBuffer.clear(); }

private:
    OwnedBytes recvBuffer;
    platform::Time frontSince;
};

} // namespace Q7
