#include "hardware_q7/doorservice/utility/RightSyncFiles.h"

#include "platform/File.h"
#include "platform/Path.h"

namespace Q7 {
namespace {

std::string rightSyncFile(std::string_view serial, const char* stage) {
    return ".\\权限同步\\" + std::string{serial} + stage;
}

constexpr const char* pending = "-待处理.txt";
constexpr const char* processing = "-处理中.txt";

} // namespace

bool areRightsWaiting(std::string_view serial) {
    return platform::isPlainName(serial) && (platform::fileSize(rightSyncFile(serial, pending)) > 0 ||
                                             platform::fileSize(rightSyncFile(serial, processing)) > 0);
}

} // namespace Q7
