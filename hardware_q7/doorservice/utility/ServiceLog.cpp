#include "hardware_q7/doorservice/utility/ServiceLog.h"

#include "hardware_q7/doorservice/utility/ConsoleBlocks.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/SpinLock.h"
#include "host/TQString.h"
#include "platform/CodePage.h"
#include "platform/Console.h"
#include "platform/File.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <span>
#include <utility>

#include <pthread.h>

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

// The time part of a line's prefix, formatted once a second.
constexpr std::size_t timeTextSize = std::size("03-09 07:05:30 ") - 1;
class TimeText {
public:
    const std::string& at(platform::Time time) {
        const auto second = std::chrono::floor<std::chrono::seconds>(time);
        if (second != shownSecond) {
            text = GetTimeString(time, "%m-%d %H:%M:%S ");
            shownSecond = second;
        }
        return text;
    }

private:
    std::chrono::time_point<platform::Time::clock, std::chrono::seconds> shownSecond{};
    std::string text;
};

// A line's way from its thread to the one that writes it.
namespace LineState {
constexpr int queued = 0;
constexpr int asleep = 1; // queued, and its thread waits to be woken
constexpr int leads = 2;  // its thread writes the next batch
constexpr int written = 3;
} // namespace LineState

// One line in the forms that the file and the console take, made by its own thread before it waits in the queue.
struct Line {
    std::string fileText;    // cut, with CR LF
    std::string consoleText; // UTF-8, or GBK while the console's own thread converts
    std::atomic<int> state = LineState::written;
};

// Each thread that logs has one line, which is kept when the thread ends and given to the next that starts: the
// writer of a line may still touch it after its thread has seen it written and gone on. All go with the module. A
// thread's key, unlike a thread_local object, lets the module be unloaded while a thread that logged goes on.
class Lines {
public:
    Lines() { ::pthread_key_create(&key, &giveBack); }
    ~Lines() { ::pthread_key_delete(key); }
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;

    Line& own() {
        if (void* const line = ::pthread_getspecific(key))
            return *static_cast<Line*>(line);
        Line* line = nullptr;
        {
            const std::lock_guard guard{lock};
            if (spares.empty()) {
                line = all.emplace_back(std::make_unique<Line>()).get();
            } else {
                line = spares.back();
                spares.pop_back();
            }
        }
        ::pthread_setspecific(key, line);
        return *line;
    }

private:
    static void giveBack(void* line);

    pthread_key_t key{};
    std::mutex lock; // guards what follows
    std::vector<std::unique_ptr<Line>> all;
    std::vector<Line*> spares;
};

Lines& lines() {
    static Lines all;
    return all;
}

void Lines::giveBack(void* line) {
    Lines& all = lines();
    const std::lock_guard guard{all.lock};
    all.spares.push_back(static_cast<Line*>(line));
}

Line& ownLine() {
    return lines().own();
}

// A turn takes some microseconds, less than going to sleep and being woken would, so the line is looked at for a
// while before its thread sleeps. The state that ended the wait: leads or written.
int awaitTurn(std::atomic<int>& state) {
    constexpr int looks = 400;
    for (int look = 0; look < looks; ++look) {
        if (const int now = state.load(std::memory_order_acquire); now != LineState::queued)
            return now;
        SpinLock::pause();
    }
    int expected = LineState::queued;
    if (state.compare_exchange_strong(expected, LineState::asleep, std::memory_order_acq_rel))
        expected = LineState::asleep;
    for (; expected == LineState::asleep; expected = state.load(std::memory_order_acquire))
        state.wait(LineState::asleep, std::memory_order_acquire);
    return expected;
}

// A thread that still looks at its line takes the turn at once.
bool handsOver(Line& line) {
    int expected = LineState::queued;
    return line.state.compare_exchange_strong(expected, LineState::leads, std::memory_order_acq_rel);
}

// Wakes the line's thread only when it sleeps.
void decide(Line& line, int state) {
    if (line.state.exchange(state, std::memory_order_acq_rel) == LineState::asleep)
        line.state.notify_one();
}

std::string withCrLf(std::string_view text) {
    return platform::replaceAll(text, "\n", "\r\n");
}

// Lines of threads that log at the same moment go out in one write to each destination: the first of them writes
// its own and those that queued meanwhile, then hands the turn to the next line queued. Every caller returns once
// its own line has been written.
class ServiceLog {
public:
    int open(const std::string& name) {
        std::unique_lock guard{logLock};
        turnIsFree.wait(guard, [this] { return !isWriting; });
        closeFile();
        logFileName = name;
        isWanted = true;
        openFile();
        return logFile ? 0 : -1;
    }

    void close() {
        std::unique_lock guard{logLock};
        turnIsFree.wait(guard, [this] { return !isWriting; });
        closeFile();
        isWanted = false;
    }

    // While set, a thread of its own writes the console; clearing it writes all that waits.
    void writeConsoleInBlocks(bool inBlocks) {
        std::unique_lock guard{logLock};
        turnIsFree.wait(guard, [this] { return !isWriting; });
        if (inBlocks && !consoleBlocks)
            consoleBlocks = std::make_unique<ConsoleBlocks>();
        else if (!inBlocks)
            consoleBlocks.reset();
        isConsoleInBlocks = inBlocks;
    }

    void write(const std::string& message) {
        // All but the time, which is set in the queue's order.
        Line& line = ownLine();
        const std::string thread = formatText("%5d ", platform::currentThreadId());
        line.fileText.assign(timeTextSize, ' ').append(thread);
        line.fileText += withCrLf(std::string_view{message}.substr(0, maxMessageSize));
        bool isUtf8 = !isConsoleInBlocks;
        const auto setConsoleText = [&] {
            line.consoleText.assign(timeTextSize, ' ').append(thread);
            line.consoleText += isUtf8 ? platform::gbkToUtf8(message) : message;
        };
        setConsoleText();

        std::unique_lock guard{logLock};
        if (isUtf8 != !consoleBlocks) { // the console changed its way meanwhile
            isUtf8 = !consoleBlocks;
            setConsoleText();
        }
        const std::string& time = timeText.at(platform::now());
        line.fileText.replace(0, timeTextSize, time);
        line.consoleText.replace(0, timeTextSize, time);
        line.state.store(LineState::queued, std::memory_order_relaxed);
        queued.push_back(&line);
        if (isWriting) {
            guard.unlock();
            if (awaitTurn(line.state) == LineState::written)
                return;
            guard.lock();
        }
        isWriting = true;
        // Writes on while the next line's thread sleeps, which would take long to wake and lead. The turn passes
        // before the threads of the lines written are woken, so that the next write need not wait for those calls.
        std::vector<Line*> batch;
        for (bool leads = true; leads;) {
            batch.swap(queued);
            guard.unlock();
            writeOut(batch);
            guard.lock();
            leads = !queued.empty() && !handsOver(*queued.front());
            if (queued.empty()) {
                isWriting = false;
                turnIsFree.notify_all();
            }
            guard.unlock();
            for (Line* const written : batch)
                decide(*written, LineState::written);
            batch.clear();
            if (leads)
                guard.lock();
        }
    }

private:
    // Runs only on the thread whose turn it is, which alone touches the file meanwhile.
    void writeOut(const std::vector<Line*>& batch) {
        const std::uint64_t sizeLimit = logSizeLimit();
        std::string fileBytes;
        std::string consoleBytes;
        std::vector<std::string_view> consoleLines;
        const auto flush = [&] {
            if (logFile && !fileBytes.empty() && logFile->write(fileBytes))
                fileSize += fileBytes.size();
            fileBytes.clear();
            platform::writeConsoleText(consoleBytes);
            consoleBytes.clear();
            if (consoleBlocks)
                consoleBlocks->append(consoleLines);
            consoleLines.clear();
        };

        for (const Line* const line : batch) {
            if (logFile && fileSize + fileBytes.size() > sizeLimit) {
                flush();
                restartFile();
            } else if (!logFile && isWanted && std::chrono::steady_clock::now() >= nextAttempt) {
                flush();
                openFile();
            }
            if (logFile)
                fileBytes += line->fileText;
            if (consoleBlocks)
                consoleLines.emplace_back(line->consoleText);
            else
                consoleBytes += line->consoleText;
        }
        flush();
    }

    // A file that cannot be opened, say in a folder that cannot be written, is said so once on the console and
    // tried again with the lines that come some seconds later, so that the log goes on once the folder is mended.
    void openFile() {
        constexpr std::chrono::seconds retryDelay{5};
        logFile = platform::OutputFile::open(logFileName, platform::WriteMode::appendBinary);
        if (logFile) {
            logFile->write(withCrLf(banner(logFileName)));
            fileSize = logFile->position();
            isFailureShown = false;
            return;
        }
        nextAttempt = std::chrono::steady_clock::now() + retryDelay;
        if (!std::exchange(isFailureShown, true))
            toConsole("错误：打开运行日志文件失败，文件名=" + logFileName + "，稍后再试\n");
    }

    void toConsole(const std::string& text) {
        if (consoleBlocks)
            consoleBlocks->append(std::vector<std::string_view>{text});
        else
            platform::writeOutput(text);
    }

    void closeFile() {
        if (logFile)
            logFile->write(withCrLf(GetTimeString(platform::now()) + " $$$$$$日志文件关闭$$$$$$$\n"));
        logFile.reset();
    }

    void restartFile() {
        closeFile();
        platform::removeFile(logFileName);
        openFile();
    }

    SpinLock logLock; // guards the queue, the turn and the time text, and the file while no turn is taken
    std::condition_variable_any turnIsFree;
    std::vector<Line*> queued;
    bool isWriting = false;
    TimeText timeText;
    std::unique_ptr<ConsoleBlocks> consoleBlocks; // while the console is written in blocks
    std::atomic<bool> isConsoleInBlocks = false;  // the same, for a glance without the lock

    std::optional<platform::OutputFile> logFile;
    std::string logFileName;
    // Its size when it was opened and what this process has written to it since, which is all that is written to
    // it while the service runs, so that no line costs a seek.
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

void writeConsoleInBlocks(bool inBlocks) {
    runLog().writeConsoleInBlocks(inBlocks);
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
