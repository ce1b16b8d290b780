#include "q7host/Serve.h"

#include "q7host/LoadedDriver.h"

#include <csignal>

namespace q7host {

ExitStatus serve() {
    // Blocked before the module starts a thread, so that every thread leaves these signals to sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const LoadedDriver driver;
    printValues({{"driver", driver.name()}, {"version", driver.version()}});

    int received = 0;
    sigwait(&stopSignals, &received);
    return ExitStatus::done;
}

} // namespace q7host
