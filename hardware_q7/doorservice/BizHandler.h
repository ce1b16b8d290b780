#pragma once

#include "hardware_q7/doorservice/ThreadPools.h"
#include "hardware_q7/doorservice/services/ServiceContext.h"

#include <condition_variable>
#include <thread>

namespace Q7 {

class EventLoop;

// The door service. One thread runs it, from `runProcess` until another calls `stop`; that may be done again and again.
class BizHandler {
public:
    static BizHandler& instance();

    // Starting: DoorServiceCaller.cpp
    // Returns when the service has ended, and leaves no thread or socket behind: 0 after a stop, or -1 when it could
    // not start, which SYSTEM_START_ERROR then says too. Whoever starts its thread sets `serviceRunning` before that,
    // so that even the earliest stop counts.
    int runProcess(bool debug, bool defaultHandlerEnabled);

    // Running and stopping: BizHandler.cpp
    // Takes no more input, and returns when the messages already queued have been handled and answered.
    void stop();

    ServiceContext context;

    // `runProcess` installs the driver's report hooks in `context` at every start, or these where they are set.
    // For tests, which set them before the start.
    struct {
        MessageHook messageHook;
        AsyncRecordHook asyncRecordHook;
    } hookOverrides;

    Msg_Thread_Pool msgPool;
    DB_Thread_Pool dbPool;

private:
    BizHandler() = default;

    void loadSettings();
    int runService(int reactorType);
    void endMaintenance();
    bool serve(EventLoop& loop);
    bool openServicePort(EventLoop& loop);
    bool openAreaServer(EventLoop& loop) const;
    void tickEachSecond(EventLoop& loop);
    void stopPools();
    void setState(EventLoop* loop, bool isIdle);

    // Maintenance: MaintainThread.cpp
    // Reloads the lists, replays a package file and drops silent peers, until `serviceRunning` is cleared.
    void MaintainThread();
    void runMaintenanceCycle();

    std::thread maintainer; // from the start of `runProcess` until the event loop has ended; runs MaintainThread

    // The pipe proxy: PipeProxy.cpp
    // Serves the pipe until `serviceRunning` is cleared; a pipe that cannot be made is logged and served by nobody.
    static void ProxyThread();
    void endProxy();

    std::thread proxy; // as `maintainer`, and ended before it; runs ProxyThread

    // The local ID-card reader: ClientThread.cpp
    // Reads cards while `[port] fix` of the service configuration is set, until `serviceRunning` is cleared.
    void ClientThread();
    void readAndVerify() const; // one pass of the reader's loop
    void endClient();

    std::thread client; // with `[port] service-enabled` set, as `maintainer`, and ended after it; runs ClientThread

    std::mutex stateLock; // guards what follows
    std::condition_variable stateChanged;
    EventLoop* activeLoop = nullptr;
    bool serviceIdle = true;
};

// Ends the service and whatever it has started. Does no harm when it is not running.
void stopDoorService();

} // namespace Q7
