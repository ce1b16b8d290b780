/*
 * Derives both file names of a key in one place, so that appending, taking over and looking agree
 * on them.
 */
#include "hardware_q7/doorservice/utility/RightSyncFiles.h"

#include "platform/File.h"
#include "platform/Path.h"
#include "platform/SharedFile.h"

namespace Q7 {
namespace {

// Serial "12" with the pending stage gives .\权限同步\12-待处理.txt.
std::string rightSyncFile(std::string_view serial, std::string_view stage) {
    return std::string{rightSyncFolder} + "\\" + std::string{serial} + std::string{stage};
}

} // namespace

std::string syncPendingPath(std::string_view serial) {
    return rightSyncFile(serial, "-待处理.txt");
}

std::string syncProcessingPath(std::string_view serial) {
    return rightSyncFile(serial, "-处理中.txt");
}

bool appendPendingRights(std::string_view key, std::string_view lines) {
    platform::createFolder(rightSyncFolder);
    return platform::appendToSharedFile(syncPendingPath(key), lines);
}

bool takeOverPendingRights(std::string_view key) {
    return platform::takeOverSharedFile(syncPendingPath(key), syncProcessingPath(key));
}

// The name check comes first, as the serial becomes part of a path: for any other text no file is
// looked at. Lines already taken over count as waiting too.
bool areRightsWaiting(std::string_view serial) {
    return platform::isPlainName(serial) &&
           (platform::fileSize(syncPendingPath(serial)) > 0 || platform::fileSize(syncProcessingPath(serial)) > 0);
}

} // namespace Q7
