#pragma once

#include <string>
#include <string_view>

// Where a controller's queued right lines wait: under .\权限同步\, in two files named by the controller's key (its
// global id, or its board text when it has none), which is the serial that the controller gives when it asks.
//
// Writers only append to a pending file, and the service takes it over by renaming it to the processing name. Both
// go through platform/SharedFile.h, so that no line appended meanwhile, by this process or another, is lost.
namespace Q7 {

inline constexpr std::string_view rightSyncFolder = ".\\权限同步";

// For a key that is a plain name (platform::isPlainName).
std::string syncPendingPath(std::string_view serial);
std::string syncProcessingPath(std::string_view serial);

// Appends the lines, each ended by "\n", to the key's pending file, making the folder when it is missing. False when
// they could not be written.
bool appendPendingRights(std::string_view key, std::string_view lines);

// Moves the pending file to the processing name and leaves an empty pending file. False when nothing was moved.
bool takeOverPendingRights(std::string_view key);

// Whether the controller's pending or processing file holds anything. Never for a serial that is no plain name.
bool areRightsWaiting(std::string_view serial);

} // namespace Q7
