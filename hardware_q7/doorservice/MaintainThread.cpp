#include "hardware_q7/doorservice/BizHandler.h"
#include "hardware_q7/doorservice/Maintenance.h"
#include "hardware_q7/doorservice/services/exchange/UpdownExchange.h"
#include "hardware_q7/doorservice/services/lists/ListReload.h"
#include "hardware_q7/doorservice/services/records/DatabaseTables.h"
#include "hardware_q7/doorservice/utility/FunctionTrace.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "platform/Process.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace Q7 {
namespace {

using namespace std::chrono_literals;

// Read at every cycle. An interval of 0 turns off the package replay and the connection check.
constexpr Setting<int> checkInterval{IniFile::local, "net", "socket-maintain-interval", 60};
constexpr Setting<int> silenceLimit{IniFile::local, "net", "socket-maintain-timeout", 300};

// The cycles of this process, so that a restarted service goes on with the schedule of checks where it was. Only the
// maintenance thread touches it, and one such thread ends before the next begins.
std::int64_t cycleCount = 0;

} // namespace

bool isCheckDue(int listUpdateInterval, std::int64_t cycle, int steps, int checkInterval) {
    if (steps <= 0 || checkInterval == 0)
        return false;
    const std::int64_t every = std::abs(static_cast<std::int64_t>(checkInterval));
    const std::int64_t first = static_cast<std::int64_t>(listUpdateInterval) * cycle;
    const std::int64_t firstMultiple = (first + every - 1) / every * every;
    return firstMultiple < first + steps;
}

void BizHandler::MaintainThread() {
    const FunctionTrace trace{"BizHandler::MaintainThread"};
    createDatabaseTables();
    while (serviceRunning)
        runMaintenanceCycle();
}

// Sleeps in steps of a second, so that a stop is seen within one.
void BizHandler::runMaintenanceCycle() {
    runUpdownExchange();
    reloadLists(listStore());
    // A reload frees as much as it allocates, but in other places of the heap: without this the process would
    // grow by a list's size from reload to reload until the allocator happens to reuse them.
    platform::returnFreedMemory();

    const int listUpdateInterval = std::max(context.settings.listUpdateInterval, 1);
    const int every = checkInterval.get();
    const int timeout = silenceLimit.get();
    const std::int64_t cycle = ++cycleCount;
    int steps = 0;
    for (; steps < listUpdateInterval && serviceRunning; ++steps) {
        std::this_thread::sleep_for(1s);
        if (every != 0)
            loadPackage(*this);
    }
    if (isCheckDue(listUpdateInterval, cycle, steps, every))
        checkConnections(std::chrono::seconds{timeout});
}

} // namespace Q7
