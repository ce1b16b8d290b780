#pragma once

#include <string>
#include <string_view>

// Where a controller's queued right lines wait: under .\权限同步\, in two files named by the controller's key (its
// global id, or its board text when it has none), which is the serial that the controller gives when it asks.
//
// Writers append each line with one write() to a file opened with O_APPEND, and never rewrite a pending file. The
// service takes a pending file over by renaming it to the processing name, and makes a new pending file only with
// O_CREAT | O_EXCL, so that no line appended meanwhile, by this process or another, is lost.
namespace Q7 {

inline constexpr std::string_view rightSyncFolder = ".\\权限同步";

// For a key that is a plain name (platform::isPlainName).
std::string pendingRightsFile(std::string_view serial);
std::string processingRightsFile(std::string_view serial);

// Whether the controller's pending or processing file holds anything. Never for a serial that is no plain name.
bool areRightsWaiting(std::string_view serial);

} // namespace Q7
