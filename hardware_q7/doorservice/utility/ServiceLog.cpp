#include "hardware_q7/doorservice/utility/ServiceLog.h"

#include "hardware_q7/doorservice/utility/ConsoleBlocks.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/SpinPause.h"
#include "host/TQString.h"
#include "platform/CodePage.h"
#include "platform/Console.h"
#include "platform/File.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <atomic>
#include <chrono>
#include <mutex>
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
using Second = std::chrono::time_point<platform::Time::clock, std::chrono::seconds>;
class TimeText {
public:
    const std::string& at(Second second) {
        if (second != shownSecond) {
            text = GetTimeString(second, "%m-%d %H:%M:%S ");
            shownSecond = second;
        }
        return text;
    }

private:
    Second shownSecond{};
    std::string text;
};

// A line's way from its thread to the one that writes it.
namespace LineState {
constexpr int queued = 0;
constexpr int asleep = 1; // queued, and its thread waits to be woken
constexpr int leads = 2;  // its thread writes the next batch
constexpr int written = 3;
} // namespace LineState

// One line in the forms that the file and the console take, made by its own thread before it is queued.
struct Line {
    Second second;           // when it was logged
    std::string fileText;    // cut, with CR LF
    std::string consoleText; // GBK
    std::string consoleUtf8; // the same in UTF-8, made by its thread when the console was written at once
    bool hasUtf8 = false;
    TimeText timeText; // its thread's own
    int threadId = 0;  // of the thread that logged it last, and its text
    std::string threadText;
    Line* next = nullptr; // the line queued before it, while it is queued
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
        spinPause();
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

// In place, as each line is made in its thread's own buffer.
void appendWithCrLf(std::string& to, std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        to.append(text.substr(at, end - at));
        if (end < text.size())
            to.append("\r\n");
        at = end + 1;
    }
}

std::string withCrLf(std::string_view text) {
    std::string withIt;
    appendWithCrLf(withIt, text);
    return withIt;
}

// Lines of threads that log at the same moment go out in one write to each destination: the first of them writes
// its own and those that queued meanwhile, then hands the turn to the next line queued. Every caller returns once
// its own line has been written.
//
// The queue is a list that each line joins with a compare-and-swap, newest first; its order is the order of the
// file. A line that joins an empty queue while nobody writes takes the turn. A thread whose turn it is takes the
// whole list at once and leaves `turnMark` in its place, which tells those who join meanwhile that the turn is
// taken.
class ServiceLog {
public:
    int open(const std::string& name) {
        const Turn turn{*this};
        closeFile();
        logFileName = name;
        isWanted = true;
        openFile();
        return logFile ? 0 : -1;
    }

    void close() {
        const Turn turn{*this};
        closeFile();
        isWanted = false;
    }

    // While set, a thread of its own writes the console; clearing it writes all that waits.
    void writeConsoleInBlocks(bool inBlocks) {
        const Turn turn{*this};
        if (inBlocks && !consoleBlocks)
            consoleBlocks = std::make_unique<ConsoleBlocks>();
        else if (!inBlocks)
            consoleBlocks.reset();
        isConsoleInBlocks = inBlocks;
    }

    void write(const std::string& message) {
        // Lines that come without pause seldom leave the queue empty, so a turn that is wanted first lets it empty.
        while (turnsWanted.load(std::memory_order_relaxed) != 0)
            std::this_thread::yield();
        Line& line = ownLine();
        line.second = std::chrono::floor<std::chrono::seconds>(platform::now());
        const std::string& time = line.timeText.at(line.second);
        if (const int thread = platform::currentThreadId(); thread != line.threadId) {
            line.threadId = thread;
            line.threadText = formatText("%5d ", thread);
        }
        line.fileText.assign(time).append(line.threadText);
        appendWithCrLf(line.fileText, std::string_view{message}.substr(0, maxMessageSize));
        line.consoleText.assign(time).append(line.threadText).append(message);
        line.hasUtf8 = !isConsoleInBlocks;
        if (line.hasUtf8)
            line.consoleUtf8.assign(time).append(line.threadText).append(platform::gbkToUtf8(message));

        line.state.store(LineState::queued, std::memory_order_relaxed);
        Line* before = queue.load(std::memory_order_relaxed);
        do {
            line.next = before;
        } while (!queue.compare_exchange_weak(before, &line, std::memory_order_release, std::memory_order_relaxed));
        if (before != nullptr) {
            if (awaitTurn(line.state) == LineState::written)
                return;
            lead(handedBatch);
            return;
        }
        lead(takeQueued());
    }

private:
    // Held by a thread that changes the file or the console while no line is being written, as a line's thread
    // holds it while it writes. It waits for a moment when nobody writes, which comes between batches.
    class Turn {
    public:
        explicit Turn(ServiceLog& log) : log{log} {
            log.turnsWanted.fetch_add(1, std::memory_order_relaxed);
            for (int tries = 1;; ++tries) {
                Line* expected = nullptr;
                if (log.queue.compare_exchange_weak(expected, &log.turnMark, std::memory_order_acquire,
                                                    std::memory_order_relaxed)) {
                    log.turnsWanted.fetch_sub(1, std::memory_order_relaxed);
                    return;
                }
                if (tries % 64 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds{50});
                else
                    std::this_thread::yield();
            }
        }
        ~Turn() {
            Line* expected = &log.turnMark;
            if (!log.queue.compare_exchange_strong(expected, nullptr, std::memory_order_release,
                                                   std::memory_order_relaxed))
                log.handOver(log.takeQueued()); // lines came meanwhile
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        ServiceLog& log;
    };

    // For the thread whose turn it is: the lines queued, oldest first, leaving the turn taken.
    Line* takeQueued() {
        Line* newest = queue.exchange(&turnMark, std::memory_order_acq_rel);
        Line* oldest = nullptr;
        while (newest != nullptr && newest != &turnMark) {
            Line* const before = newest->next;
            newest->next = oldest;
            oldest = newest;
            newest = before;
        }
        return oldest;
    }

    // Gives the turn to the thread of the batch's first line, asleep or not, which writes the batch: a thread that has
    // no line of its own would otherwise write on for as long as lines come while the next thread sleeps.
    void handOver(Line* batch) {
        handedBatch = batch;
        decide(*batch, LineState::leads);
    }

    // Writes the batch, oldest line first, and those that queue meanwhile: for some batches, while the file, the
    // buffers and the lines' places in the queue are at hand in this processor's cache, and then while the thread
    // of the next batch's first line sleeps, which would take long to wake and lead. The turn passes before the
    // threads of the lines written are woken, so that the next write need not wait for those calls.
    void lead(Line* batch) {
        constexpr int roundsBeforeHandOver = 4;
        for (int round = 1; batch != nullptr; ++round) {
            writeOut(batch);
            Line* nextBatch = nullptr;
            bool isHandedOver = false;
            Line* expected = &turnMark;
            if (!queue.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel,
                                               std::memory_order_relaxed)) {
                nextBatch = takeQueued();
                handedBatch = nextBatch;
                isHandedOver = round >= roundsBeforeHandOver && handsOver(*nextBatch);
            }
            for (Line* line = batch; line != nullptr;) {
                Line* const next = line->next; // the line is its thread's again once decided
                decide(*line, LineState::written);
                line = next;
            }
            batch = isHandedOver ? nullptr : nextBatch;
        }
    }

    // Runs only on the thread whose turn it is, which alone touches the file meanwhile. A batch that the file takes
    // whole, which is all but the rare one that meets the file's size limit or its want of a reopening, goes out in
    // one write; the rest line by line. A line whose time is behind that of a line queued before it (its thread
    // was held up between the clock and the queue) shows the later time.
    void writeOut(Line* batch) {
        const bool isUtf8 = !consoleBlocks;
        for (Line* line = batch; line != nullptr; line = line->next) {
            if (line->second < shownSecond && !isClockBehind()) {
                const std::string& time = timeText.at(shownSecond);
                line->fileText.replace(0, timeTextSize, time);
                line->consoleText.replace(0, timeTextSize, time);
                if (line->hasUtf8)
                    line->consoleUtf8.replace(0, timeTextSize, time);
            } else {
                shownSecond = line->second;
            }
            writing.fileEnds.push_back(writing.fileBytes.append(line->fileText).size());
            if (!isUtf8)
                writing.consoleBytes.append(line->consoleText);
            else if (line->hasUtf8)
                writing.consoleBytes.append(line->consoleUtf8);
            else
                writing.consoleBytes.append(platform::gbkToUtf8(line->consoleText));
            writing.consoleEnds.push_back(writing.consoleBytes.size());
        }
        writeOut(writing);
        writing.clear();
    }

    // A line behind the one before it was held up on its way, unless the clock itself has been set back since: then
    // the lines show the clock's time again.
    bool isClockBehind() const { return std::chrono::floor<std::chrono::seconds>(platform::now()) < shownSecond; }

    // The bytes of the lines of one write, line after line, to the file and to the console.
    struct Batch {
        std::string fileBytes;
        std::vector<std::size_t> fileEnds; // of each line in `fileBytes`
        std::string consoleBytes;
        std::vector<std::size_t> consoleEnds;

        void clear() {
            fileBytes.clear();
            fileEnds.clear();
            consoleBytes.clear();
            consoleEnds.clear();
        }
    };

    void writeOut(const Batch& batch) {
        const std::uint64_t sizeLimit = logSizeLimit();
        if (logFile && fileSize + batch.fileBytes.size() <= sizeLimit) {
            if (logFile->write(batch.fileBytes))
                fileSize += batch.fileBytes.size();
            toConsole(batch.consoleBytes, batch.consoleEnds);
            return;
        }

        std::size_t fileBegin = 0;
        std::size_t fileEnd = 0;
        std::size_t consoleBegin = 0;
        std::size_t consoleEnd = 0;
        std::vector<std::size_t> consoleEnds;
        const auto flush = [&] {
            const std::string_view fileBytes = std::string_view{batch.fileBytes}.substr(fileBegin, fileEnd - fileBegin);
            if (logFile && !fileBytes.empty() && logFile->write(fileBytes))
                fileSize += fileBytes.size();
            fileBegin = fileEnd;
            const std::string_view consoleBytes =
                std::string_view{batch.consoleBytes}.substr(consoleBegin, consoleEnd - consoleBegin);
            for (std::size_t& end : consoleEnds)
                end -= consoleBegin;
            toConsole(consoleBytes, consoleEnds);
            consoleEnds.clear();
            consoleBegin = consoleEnd;
        };

        for (std::size_t at = 0; at < batch.fileEnds.size(); ++at) {
            if (logFile && fileSize + (fileEnd - fileBegin) > sizeLimit) {
                flush();
                restartFile();
            } else if (!logFile && isWanted && std::chrono::steady_clock::now() >= nextAttempt) {
                flush();
                openFile();
            }
            if (!logFile)
                fileBegin = batch.fileEnds[at]; // the line goes to the console only
            fileEnd = batch.fileEnds[at];
            consoleEnd = batch.consoleEnds[at];
            consoleEnds.push_back(consoleEnd);
        }
        flush();
    }

    // GBK lines while the console is written in blocks, UTF-8 otherwise; `ends` gives where each line ends.
    void toConsole(std::string_view lines, const std::vector<std::size_t>& ends) {
        if (consoleBlocks)
            consoleBlocks->append(lines, ends);
        else
            platform::writeConsoleText(lines);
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
            consoleBlocks->append(text, {text.size()});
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

    // The newest line queued; nullptr while nobody writes, `turnMark` while somebody does and nothing is queued.
    std::atomic<Line*> queue = nullptr;
    Line turnMark;                    // stands for no line
    std::atomic<int> turnsWanted = 0; // by threads that wait to open, close or switch the console

    // What follows is touched only by the thread whose turn it is.
    Line* handedBatch = nullptr; // by the thread that handed the turn on, for the one that took it
    Batch writing;
    TimeText timeText;
    Second shownSecond{};                         // of the line written last
    std::unique_ptr<ConsoleBlocks> consoleBlocks; // while the console is written in blocks
    std::atomic<bool> isConsoleInBlocks = false;  // the same, for a glance while no turn is taken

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
