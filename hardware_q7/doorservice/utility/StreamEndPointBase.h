#pragma once

#include "hardware_q7/doorservice/utility/SocketBase.h"

#include <ace/SOCK_Stream.h>
#include <ace/Time_Value.h>

namespace Q7 {

// One accepted TCP connection.
class StreamEndPointBase : public SocketBase {
public:
    // Takes the connection over. `timeout` is how long a send waits for a peer that does not read.
    StreamEndPointBase(ACE_HANDLE connection, std::chrono::milliseconds timeout);
    ~StreamEndPointBase() override;

    ACE_HANDLE get_handle() const override { return stream.get_handle(); }
    ssize_t recv(MutableBytes buffer) override;

    // Whether `recv` has found that nothing more can come.
    bool hasEnded() const override { return isAtEnd; }

    // Ends the connection, as a failed send does too.
    void removeRemote(const std::string& remote) override;

protected:
    bool sendAll(Bytes bytes, const ACE_INET_Addr& peer) override;

private:
    // This wakes the event loop, which does the rest on its own thread.
    void shutDown() const;

    const ACE_Time_Value timeout;
    ACE_SOCK_Stream stream;
    std::mutex sendLock; // keeps the frames of two threads apart
    bool isAtEnd = false;
};

} // namespace Q7
