#include "q7host/Serve.h"

#include "host/TQEnvironment.h"
#include "q7host/LoadedDriver.h"
#include "q7host/RecordKeeper.h"

#include <csignal>

namespace q7host {
namespace {

using host::TQEnvironment::GetEnvVariable;
using host::TQEnvironment::startErrorVariable;

void runDriver(const sigset_t& stopSignals) {
    const RecordKeeper keeper; // listens from before the service's start to after its end
    const LoadedDriver driver;
    printValues({{"driver", driver.name()}, {"version", driver.version()}});

    // The variable is the module's only way to tell, so it has to be polled.
    constexpr timespec tenthOfASecond{0, 100'000'000};
    while (!GetEnvVariable(startErrorVariable) && sigtimedwait(&stopSignals, nullptr, &tenthOfASecond) < 0) {
    }
}

} // namespace

ExitStatus serve() {
    // Blocked before the module starts a thread, so that every thread leaves these signals to this one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    host::TQEnvironment::RemoveEnvVariable(startErrorVariable);
    runDriver(stopSignals);
    if (const auto reason = GetEnvVariable(startErrorVariable))
        return fail(startErrorVariable + ('=' + *reason));
    return ExitStatus::done;
}

} // namespace q7host
