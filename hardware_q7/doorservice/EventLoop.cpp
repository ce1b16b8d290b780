#include "hardware_q7/doorservice/EventLoop.h"

#include "hardware_q7/doorservice/FileLimit.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"

#include <ace/Dev_Poll_Reactor.h>
#include <ace/Log_Msg.h>
#include <ace/Select_Reactor.h>

namespace Q7 {
namespace {

const ReadOnce<int> endAtFailure{IniFile::local, "net", "reactor-fail-break", 0};

// No handler of the loop is for a signal, and the service leaves its stop signals to the host's thread, so the
// loop need not block and unblock them around every event.
std::unique_ptr<ACE_Reactor> newSelectReactor() {
    constexpr bool ownsImplementation = true;
    constexpr bool masksSignals = false;
    auto* const implementation =
        new ACE_Select_Reactor{nullptr, nullptr, ACE_DISABLE_NOTIFY_PIPE_DEFAULT, nullptr, masksSignals};
    return std::make_unique<ACE_Reactor>(implementation, ownsImplementation);
}

constexpr int epollType = 2;

// Its table of handlers costs some 40 bytes a descriptor, all resident: 2.5 MB for this many.
constexpr std::size_t epollLargest = 65'536;

// It indexes its handlers by descriptor, so it is made as large as the descriptors that it is to watch.
std::unique_ptr<ACE_Reactor> newEpollReactor(std::size_t fileLimit) {
    constexpr bool ownsImplementation = true;
    return std::make_unique<ACE_Reactor>(new ACE_Dev_Poll_Reactor{fileLimit}, ownsImplementation);
}

std::size_t watchedBoundOf(int reactorType, std::size_t fileLimit) {
    return std::min<std::size_t>(fileLimit, reactorType == epollType ? epollLargest : FD_SETSIZE);
}

std::unique_ptr<ACE_Reactor> newOwnReactor(int reactorType, std::size_t fileLimit) {
    if (reactorType == epollType)
        return newEpollReactor(watchedBoundOf(reactorType, fileLimit));
    return newSelectReactor();
}

} // namespace

EventLoop::EventLoop(int reactorType) : EventLoop{reactorType, raiseFileLimit()} {}

EventLoop::EventLoop(int reactorType, std::size_t fileLimit)
    : ownReactor{reactorType == 0 ? nullptr : newOwnReactor(reactorType, fileLimit)},
      usesEpoll{reactorType == epollType},
      openFileLimit{fileLimit},
      watchedBound{watchedBoundOf(reactorType, fileLimit)} {
    reactor(ownReactor ? ownReactor.get() : ACE_Reactor::instance());
    reactor()->owner(ACE_Thread::self());
}

EventLoop::~EventLoop() {
    for (const auto& [endpoint, ownership] : endpoints) {
        if (reactor()->remove_handler(endpoint, READ_MASK | DONT_CALL) != 0)
            ACE_ERROR((LM_ERROR, "ACE_Reactor::remove_handler\n"));
    }
    reactor()->cancel_timer(this);
    reactor()->purge_pending_notifications(this);
    reactor()->reset_reactor_event_loop();
}

void EventLoop::run() {
    while (serviceRunning) {
        ACE_Time_Value slice{1};
        const int result = reactor()->run_reactor_event_loop(slice);
        if (result >= 0)
            continue;
        serviceLog("run reactor event loop return %d\n", result);
        if (endAtFailure.get() != 0)
            return;
    }
}

void EventLoop::wake() {
    reactor()->notify(this);
}

bool EventLoop::watch(ACE_Event_Handler& handler, ACE_Reactor_Mask events) {
    // The select reactor's own limit may be higher than what select can take.
    const ACE_HANDLE handle = handler.get_handle();
    return handle != ACE_INVALID_HANDLE && static_cast<std::size_t>(handle) < watchedBound &&
           reactor()->register_handler(&handler, events) == 0;
}

bool EventLoop::add(const std::shared_ptr<SocketBase>& endpoint) {
    if (!watch(*endpoint, READ_MASK))
        return false;
    endpoints.emplace(endpoint.get(), endpoint);
    return true;
}

void EventLoop::release(SocketBase& endpoint) {
    endpoints.erase(&endpoint);
}

void EventLoop::after(std::chrono::milliseconds delay, std::function<void()> task) {
    reactor()->schedule_timer(this, &tasks.emplace_back(std::move(task)), ACE_Time_Value{delay});
}

int EventLoop::handle_exception(ACE_HANDLE /*handle*/) {
    return reactor()->end_reactor_event_loop();
}

int EventLoop::handle_timeout(const ACE_Time_Value& /*time*/, const void* argument) {
    const auto task = std::ranges::find_if(tasks, [&](const auto& waiting) { return &waiting == argument; });
    (*task)();
    tasks.erase(task);
    return 0;
}

} // namespace Q7
