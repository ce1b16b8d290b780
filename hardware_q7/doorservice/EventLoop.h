#pragma once

#include "hardware_q7/doorservice/utility/SocketBase.h"

#include <ace/Reactor.h>

#include <functional>
#include <list>

namespace Q7 {

// The reactor of one run of the service, with the endpoints that it drives. Everything but `wake` belongs to the
// thread that has built it.
class EventLoop : private ACE_Event_Handler {
public:
    // Type 0 is the process-wide reactor, which is left fit for its next user; any other is one of the loop's own:
    // 2 is epoll, which watches every descriptor that the limit of open files allows up to 65,536, and the rest are
    // select, which stops at FD_SETSIZE.
    // It raises the limit of open files first.
    explicit EventLoop(int reactorType);
    ~EventLoop() override;

    using ACE_Event_Handler::reactor;

    // Returns once `serviceRunning` is clear: within a second, or at once after `wake`.
    void run();
    void wake();

    // False when the handler has no socket, or one that the reactor cannot hold.
    bool watch(ACE_Event_Handler& handler, ACE_Reactor_Mask events);

    // The same for an endpoint's input. The loop keeps the endpoint until `release` or its own end.
    bool add(const std::shared_ptr<SocketBase>& endpoint);

    // For an endpoint that the reactor has closed. This may destroy it.
    void release(SocketBase& endpoint);

    // The task runs in a later turn of the loop, or never when the loop ends first.
    void after(std::chrono::milliseconds delay, std::function<void()> task);

    // The reactor watches descriptors below `handleBound`, which may be below the limit of open files.
    bool isEpoll() const { return usesEpoll; }
    std::size_t fileLimit() const { return openFileLimit; }
    std::size_t handleBound() const { return watchedBound; }

private:
    EventLoop(int reactorType, std::size_t fileLimit);

    int handle_exception(ACE_HANDLE handle) override;
    int handle_timeout(const ACE_Time_Value& time, const void* argument) override;

    std::unique_ptr<ACE_Reactor> ownReactor;
    const bool usesEpoll;
    const std::size_t openFileLimit;
    const std::size_t watchedBound;
    std::unordered_map<SocketBase*, std::shared_ptr<SocketBase>> endpoints;
    std::list<std::function<void()>> tasks; // each timer has the address of one
};

} // namespace Q7
