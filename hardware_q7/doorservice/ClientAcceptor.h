#pragma once

#include "hardware_q7/doorservice/EventLoop.h"

#include <ace/SOCK_Acceptor.h>

namespace Q7 {

class BizHandler;

// The TCP listener on the service port. It lives on the loop's thread, and must not end while the loop runs.
class ClientAcceptor final : public ACE_Event_Handler {
public:
    ClientAcceptor(BizHandler& owner, EventLoop& loop) : owner{owner}, loop{loop} {}
    ~ClientAcceptor() override;

    // Logs a failure, after which the service has UDP only.
    void open(const ACE_INET_Addr& local);

    ACE_HANDLE get_handle() const override { return listener.get_handle(); }
    int handle_input(ACE_HANDLE handle) override;

private:
    void serve(ACE_HANDLE connection, const ACE_INET_Addr& peer);
    void pause();

    BizHandler& owner;
    EventLoop& loop;
    ACE_SOCK_Acceptor listener;
};

} // namespace Q7
