#pragma once

#include "hardware_q7/doorservice/EventLoop.h"
#include "hardware_q7/doorservice/ReceivePath.h"
#include "hardware_q7/doorservice/utility/StreamEndPointBase.h"

namespace Q7 {

// A controller's connection to the TCP side of the service port.
class Stream_Endpoint final : public StreamEndPointBase {
public:
    Stream_Endpoint(ACE_HANDLE connection, const ACE_INET_Addr& peer, std::chrono::milliseconds timeout,
                    BizHandler& owner, EventLoop& loop)
        : StreamEndPointBase{connection, timeout}, owner{owner}, loop{loop}, inbox{peer} {}

    // -1 has the reactor call handle_close.
    int handle_input(ACE_HANDLE handle) override;
    int handle_close(ACE_HANDLE handle, ACE_Reactor_Mask mask) override;
    void onPackageDispatched(const ACE_INET_Addr& peer) override;

private:
    void goOn(ReceivePath::Outcome outcome);

    BizHandler& owner;
    EventLoop& loop;
    Inbox inbox;
    bool hasBacklog = false; // the connection is neither read nor closed meanwhile
};

} // namespace Q7
