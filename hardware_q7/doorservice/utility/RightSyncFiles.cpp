#include "hardware_q7/doorservice/utility/RightSyncFiles.h"

#include "platform/File.h"
#include "platform/Path.h"

namespace Q7 {
namespace {

std::string rightSyncFile(std::string_view serial, std::string_view stage) {
    return std::string{rightSyncFolder} + "\\" + std::string{serial} + std::string{stage};
}

} // namespace

std::string pendingRightsFile(std::string_view serial) {
    return rightSyncFile(serial, "-待处理.txt");
}

std::string processingRightsFile(std::string_view serial) {
    return rightSyncFile(serial, "-处理中.txt");
}

bool areRightsWaiting(std::string_view serial) {
    return platform::isPlainName(serial) &&
           (platform::fileSize(pendingRightsFile(serial)) > 0 || platform::fileSize(processingRightsFile(serial)) > 0);
}

} // namespace Q7
