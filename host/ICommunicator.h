#pragma once

#include "host/InterfaceContainer.h"
#include "host/MsgBuffer.h"

#include <chrono>

namespace host {

// A channel to one controller. Callable from any thread.
class ICommunicator : public IAny {
public:
    // What a time-out counts: 10 ms.
    using Ticks = std::chrono::duration<std::int64_t, std::centi>;

    // Reserves the channel for one exchange and discards the frames that already wait, so that a late answer
    // to an earlier request is not taken for the next one's. Fit for std::lock_guard.
    virtual void lock() = 0;
    virtual void unlock() = 0;

    // Negative when the frame was not sent.
    virtual int send(const MsgBuffer& message) = 0;

    // Waits for one frame and sets the buffer's length to its size. Negative when none came.
    virtual int receive(MsgBuffer& message, int timeout) = 0;
};

} // namespace host
