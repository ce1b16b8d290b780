#pragma once

#include <chrono>
#include <cstdint>

// What the maintenance thread does between its list reloads. For that thread only.
namespace Q7 {

class BizHandler;

// Whether a cycle's wait, which began at second `listUpdateInterval` × `cycle` of the thread's own count and went
// on for `steps` seconds, passed a multiple of `checkInterval` (not 0). The count holds only the seconds waited.
bool isCheckDue(int listUpdateInterval, std::int64_t cycle, int steps, int checkInterval);

// Removes each peer that has sent nothing for longer than `timeout`, none when that is 0 or less, and then writes
// the list of peers to the run log.
void checkConnections(std::chrono::seconds timeout);

// While `[net] load-package` is set, hands .\package.bin to the message handler as if a controller had sent it,
// and deletes it. Lets a site try a package without a controller.
void loadPackage(BizHandler& handler);

} // namespace Q7
