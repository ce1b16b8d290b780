#pragma once

#include "host/ICommunicator.h"

#include <ace/INET_Addr.h>
#include <ace/SOCK_Dgram.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

namespace host {

// "a.b.c.d:port" with a port from 1 to 65535. No name is looked up.
std::optional<ACE_INET_Addr> parseAddress(std::string_view text);

// 255.255.255.255, or the broadcast address of one of this computer's networks.
bool isBroadcastAddress(const ACE_INET_Addr& address);

// A UDP socket that sends to one controller and takes frames from no one else. For a broadcast address it may
// broadcast, and takes frames from anyone: the controllers answer from their own addresses.
class UdpCommunicator : public ICommunicator {
public:
    // Throws std::system_error when there is no socket to be had.
    explicit UdpCommunicator(const ACE_INET_Addr& controller);
    ~UdpCommunicator() override;

    void lock() override;
    void unlock() override;
    int send(const MsgBuffer& message) override;
    int receive(MsgBuffer& message, int timeout) override;

    // What became of the last frame. The driver only reports -1; these tell an operator why.
    std::error_code lastSendError() const { return {sendError, std::generic_category()}; }
    bool hasReceivedSinceLastSend() const { return received; }

    // The port on which the answers arrive, from the start.
    std::uint16_t localPort() const;

private:
    const ACE_INET_Addr controller;
    const bool isBroadcast;
    ACE_SOCK_Dgram socket;
    std::mutex exchangeLock;
    std::atomic<int> sendError = 0;
    std::atomic<bool> received = false;
};

} // namespace host
