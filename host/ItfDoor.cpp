/*
 * Runs the single-device call over a list.
 */
#include "host/ItfDoor.h"

namespace host {

int ItfDoor::configIpDevice(const std::vector<IpDeviceInfo>& devices, bool stopAtFailure, ICommunicator* comm) {
    int firstFailure = 0;
    for (const IpDeviceInfo& device : devices) {
        const int result = configIpDevice(device, comm);
        if (result == 0)
            continue;
        // Later failures do not replace the first: results 0, -1, 1028 give -1. An empty list
        // gives 0.
        if (firstFailure == 0)
            firstFailure = result;
        if (stopAtFailure)
            break;
    }
    return firstFailure;
}

} // namespace host
