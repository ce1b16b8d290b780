#pragma once

#include "platform/FileDescriptor.h"

#include <ace/Event_Handler.h>

namespace Q7 {

class EventLoop;

// Tells the receive path whether a tester may have put an injection file in the working folder, so that a receive
// need not ask the system for files that are not there. The system reports the files' arrival to the event loop;
// since its handle is older than the endpoints', the loop takes that report before the receive that follows the
// file. A receive that finds neither file marks them absent again.
class InjectionWatch : private ACE_Event_Handler {
public:
    // Watches while it lives. Without a watch (none built, or none to be had) every receive looks for the files.
    explicit InjectionWatch(EventLoop& loop);
    ~InjectionWatch() override;

    InjectionWatch(const InjectionWatch&) = delete;
    InjectionWatch& operator=(const InjectionWatch&) = delete;

    // On the event loop's thread.
    static bool mayHaveFiles();
    static void filesAreAbsent();

private:
    ACE_HANDLE get_handle() const override;
    int handle_input(ACE_HANDLE handle) override;

    platform::FileDescriptor notifications;
    bool isWatching = false;
};

} // namespace Q7
