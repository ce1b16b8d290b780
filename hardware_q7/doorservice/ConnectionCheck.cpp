#include "hardware_q7/doorservice/Maintenance.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/StreamManager.h"

#include <sstream>

namespace Q7 {

void checkConnections(std::chrono::seconds timeout) {
    StreamManager& registry = StreamManager::instance();
    if (timeout > std::chrono::seconds::zero()) {
        // The copy keeps each endpoint alive, and the registry free for the event loop, while the check looks.
        for (const auto& [remote, endpoint] : registry.snapshot()) {
            if (platform::now() <= endpoint->getLastTime(remote) + timeout)
                continue;
            serviceLog("来自 %s 的设备指定时间内未收到数据\n", remote.c_str());
            // Not a successor that has taken the address meanwhile.
            registry.removeIfPresent(remote, *endpoint);
        }
    }
    std::ostringstream dump;
    registry.dump(dump);
    serviceLog("%s", dump.str().c_str());
}

} // namespace Q7
