#pragma once

#include "platform/FileDescriptor.h"

namespace Q7 {

// Tells the receive path whether a tester may have put an injection file in the working folder, so that a receive
// need not look for two files that are not there. The system queues a report of every file made in the folder; a
// receive reads what has been queued since the last one, which costs one call that finds nothing while no file is
// made. A file made before a datagram was sent is therefore seen at that datagram's receive, whichever of the loop's
// handles is ready first. A receive that finds neither file marks them absent again.
class InjectionWatch {
public:
    // Watches while it lives; one at a time. Without a watch (none built, or none to be had) every receive looks for
    // the files.
    InjectionWatch();
    ~InjectionWatch();

    InjectionWatch(const InjectionWatch&) = delete;
    InjectionWatch& operator=(const InjectionWatch&) = delete;

    // On the event loop's thread.
    static bool mayHaveFiles();
    static void filesAreAbsent();

private:
    platform::FileDescriptor notifications;
};

} // namespace Q7
