#include "hardware_q7/UploadFiles.h"

#include "host/Log.h"
#include "host/Translation.h"
#include "platform/File.h"
#include "platform/Text.h"

#include <cerrno>
#include <system_error>

namespace Q7 {
namespace uploadFiles {
namespace {

std::string named(const char* format, std::string_view serial) {
    return platform::formatText(format, std::string{serial}.c_str());
}

} // namespace

std::string eepromImage(std::string_view serial) {
    return named(".\\devInfo\\upload-eeprom-%s.bin", serial);
}

std::string flashImage(std::string_view serial) {
    return named(".\\devInfo\\upload-flash-%s.bin", serial);
}

std::string placementLog(std::string_view serial) {
    return named("devInfo\\debug-%s-appendRight.log", serial);
}

std::string flashUploadLog(std::string_view serial) {
    return named("devInfo\\debug-%s-flashUploadCmd.log", serial);
}

} // namespace uploadFiles

int writeTextFile(std::string_view text, const std::string& path) {
    errno = 0;
    const auto file = platform::OutputFile::open(path, platform::WriteMode::appendText);
    if (file && (text.empty() || file->write(text)))
        return 0;
    const int error = errno;
    host::TQLogPool::write(
        host::LogLevel::error,
        host::translateCode("写文本文件数据失败，文件名=") + path +
            platform::formatText(", errstr=%s, errno=%d", std::generic_category().message(error).c_str(), error));
    return -1;
}

} // namespace Q7
