#include "hardware_q7/doorservice/utility/ServiceLog.h"

#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "host/TQString.h"
#include "platform/Console.h"
#include "platform/File.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

namespace Q7 {
namespace {

using host::TQString::GetTimeString;
using platform::formatText;

const ReadOnce<int> logSizeLimitMiB{IniFile::local, "options", "log-file-max-size", 15360};

constexpr std::size_t maxMessageSize = 1023;
constexpr std::size_t maxDebugLineSize = 10'200;
constexpr int buildNumber = 9012;

std::string banner(const std::string& fileName) {
    const std::string time = GetTimeString(platform::now());
    const int thread = platform::currentThreadId();
    return formatText("%s ===========================================================\n"
                      "%s [%06d] Open log file name = %s，进程ID=%d\n"
                      "%s [%06d] kovex sdk build=%d time=%s %s\n",
                      time.c_str(), time.c_str(), thread, fileName.c_str(), platform::currentProcessId(), time.c_str(),
                      thread, buildNumber, __DATE__, __TIME__);
}

class ServiceLog {
public:
    int open(const std::string& name) {
        const std::lock_guard guard{logLock};
        closeFile();
        logFileName = name;
        isWanted = true;
        openFile();
        return logFile ? 0 : -1;
    }

    void close() {
        const std::lock_guard guard{logLock};
        closeFile();
        isWanted = false;
    }

    void write(const std::string& message) {
        const std::uint64_t sizeLimit = logSizeLimit();
        const std::lock_guard guard{logLock};
        if (logFile && fileSize > sizeLimit)
            restartFile();
        else if (!logFile && isWanted && std::chrono::steady_clock::now() >= nextAttempt)
            openFile();

        const std::string prefix =
            GetTimeString(platform::now(), "%m-%d %H:%M:%S ") + formatText("%5d ", platform::currentThreadId());
        if (logFile)
            note(prefix + message.substr(0, maxMessageSize));
        platform::writeOutput(prefix + message);
    }

private:
    // A file that cannot be opened, say in a folder that cannot be written, is said so once on the console and
    // tried again with the lines that come some seconds later, so that the log goes on once the folder is mended.
    void openFile() {
        constexpr std::chrono::seconds retryDelay{5};
        logFile = platform::OutputFile::open(logFileName, platform::WriteMode::appendText);
        if (logFile) {
            logFile->write(banner(logFileName));
            fileSize = logFile->position();
            isFailureShown = false;
            return;
        }
        nextAttempt = std::chrono::steady_clock::now() + retryDelay;
        if (!std::exchange(isFailureShown, true))
            platform::writeOutput("错误：打开运行日志文件失败，文件名=" + logFileName + "，稍后再试\n");
    }

    // Counts what it writes, as a text file's CR LF line ends take room, so that no line costs a seek.
    void note(const std::string& text) {
        if (logFile->write(text))
            fileSize += text.size() + static_cast<std::size_t>(std::ranges::count(text, '\n'));
    }

    void closeFile() {
        if (logFile)
            logFile->write(GetTimeString(platform::now()) + " $$$$$$日志文件关闭$$$$$$$\n");
        logFile.reset();
    }

    void restartFile() {
        closeFile();
        platform::removeFile(logFileName);
        openFile();
    }

    std::mutex logLock; // guards everything below, and the order of lines on the console
    std::optional<platform::OutputFile> logFile;
    std::string logFileName;
    // Its size when it was opened and what this process has written to it since, which is all that is written to
    // it while the service runs.
    std::uint64_t fileSize = 0;
    bool isWanted = false; // from an open to a close
    bool isFailureShown = false;
    std::chrono::steady_clock::time_point nextAttempt{};
};

ServiceLog& runLog() {
    static ServiceLog log;
    return log;
}

void writeFormatted(const char* format, std::va_list arguments) {
    runLog().write(platform::vformatText(format, arguments));
}

} // namespace

void serviceLog(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    writeFormatted(format, arguments);
    va_end(arguments);
}

void serviceDebugLog(const char* format, ...) {
    if (!serviceDebug)
        return;
    std::va_list arguments;
    va_start(arguments, format);
    writeFormatted(format, arguments);
    va_end(arguments);
}

int openLogFile(const std::string& name) {
    return runLog().open(name);
}

void closeLogFile() {
    runLog().close();
}

std::uint64_t logSizeLimit() {
    return std::uint64_t{static_cast<std::uint32_t>(logSizeLimitMiB.get())} << 20U;
}

int debugPrint(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::string line = platform::vformatText(format, arguments);
    va_end(arguments);
    platform::writeError(line.substr(0, maxDebugLineSize) + "\r\n");
    return 0;
}

} // namespace Q7
