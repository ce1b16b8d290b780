#include "host/Log.h"

#include "host/TQString.h"
#include "platform/File.h"
#include "platform/Text.h"

#include <array>
#include <atomic>
#include <mutex>

namespace host {
namespace {

constexpr std::string_view logFolder = ".\\log";
constexpr std::string_view logFile = ".\\log\\host.log";
constexpr std::string_view previousLogFile = ".\\log\\host.log.1";
constexpr std::uint64_t sizeLimit = std::uint64_t{16} << 20U;

std::mutex logLock; // held from a line's write to the renaming that it may cause
thread_local int threadBizId = 0;
std::atomic<int> lastBizId = 0;

// The file is opened for each line, because a command may run beside the serving process and rename it.
void appendLine(const std::string& text) {
    const std::string line = TQString::GetTimeString(platform::now()) + ' ' + text + '\n';

    const std::lock_guard guard{logLock};
    platform::createFolder(logFolder);
    const auto file = platform::OutputFile::open(logFile, platform::WriteMode::appendText);
    if (file && file->write(line) && file->position() > sizeLimit)
        platform::renameFile(logFile, previousLogFile);
}

} // namespace

void TQLogPool::write(LogLevel level, std::string_view text, const char* file, int line) {
    constexpr std::array levelNames{"ERROR", "WARNING", "INFO"};
    const char* const levelName = levelNames.at(static_cast<std::size_t>(level));
    appendLine(platform::formatText("%s %s:%d ", levelName, file, line).append(text));
}

void DebugTrace(int level, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = platform::vformatText(format, arguments);
    va_end(arguments);
    appendLine(platform::formatText("TRACE%d ", level) + text);
}

int getThreadBizId() {
    return threadBizId;
}

int allocBizId() {
    int id = ++lastBizId;
    while (id == 0)
        id = ++lastBizId;
    return id;
}

void setThreadBizId(int id) {
    threadBizId = id;
}

CalledLogObject::CalledLogObject(std::string title) : title{std::move(title)} {
    appendLine("CALL " + this->title + " begins");
}

CalledLogObject::~CalledLogObject() {
    appendLine("CALL " + title + " ends");
}

} // namespace host
