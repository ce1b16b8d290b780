#pragma once

#include <string>
#include <string_view>

// A controller's queued rights wait under .\权限同步\, in files named by the serial that it gives when it asks for
// them: the writers append lines to its pending file, and the service moves that file to the processing name when
// the processing file is empty, and hands out its lines from there. A serial from outside names files only when it
// is a plain name (platform::isPlainName); these take such a serial.
namespace Q7 {

inline constexpr std::string_view rightSyncFolder = ".\\权限同步";

std::string pendingRightsFile(std::string_view serial);
std::string processingRightsFile(std::string_view serial);

// Whether the controller's pending or processing file holds anything. Never for a serial that is no plain name.
bool areRightsWaiting(std::string_view serial);

} // namespace Q7
