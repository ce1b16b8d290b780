#include "hardware_q7/doorservice/utility/PackageCounter.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "platform/File.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace Q7 {
namespace {

constexpr Setting<int> packageSequence{IniFile::local, "net", "package-sequence", 0};

constinit std::atomic<int> packageCounter = 0; // 0 until it is loaded; written by one thread

} // namespace

// Waking a sleeping thread costs the event loop more than the write would, so a thread that has written stays up
// for a while and takes what comes meanwhile without being woken.
class PackageSequenceWriter::Thread {
public:
    static constexpr std::chrono::milliseconds stayUp{1};

    Thread() : thread{&Thread::run, this} {}

    ~Thread() {
        {
            const std::lock_guard guard{lock};
            isEnding = true;
        }
        wake.notify_one();
        thread.join();
    }

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void post(int number) {
        bool isAsleep = false;
        {
            const std::lock_guard guard{lock};
            pending = number;
            isAsleep = !isUp;
        }
        if (isAsleep)
            wake.notify_one();
    }

private:
    void run() {
        std::unique_lock guard{lock};
        for (;;) {
            if (!pending) {
                isUp = false;
                wake.wait(guard, [this] { return pending || isEnding; });
                isUp = true;
            }
            if (!pending)
                return;
            const int number = *std::exchange(pending, std::nullopt);
            guard.unlock();
            packageSequence.set(number);
            guard.lock();
            wake.wait_for(guard, stayUp, [this] { return isEnding; });
        }
    }

    std::mutex lock; // guards what follows
    std::condition_variable wake;
    std::optional<int> pending;
    bool isUp = true; // while it does not wait to be woken
    bool isEnding = false;
    std::thread thread; // last, started once the rest is
};

namespace {

std::atomic<PackageSequenceWriter::Thread*> sequenceWriter = nullptr;

} // namespace

PackageSequenceWriter::PackageSequenceWriter() {
    try {
        thread = std::make_unique<Thread>();
    } catch (const std::system_error& error) {
        serviceLog("failed to start the thread that writes [net] package-sequence: %s\n", error.what());
        return;
    }
    sequenceWriter = thread.get();
}

PackageSequenceWriter::~PackageSequenceWriter() {
    sequenceWriter = nullptr;
}

int countPackage(std::size_t length) {
    int number = packageCounter;
    if (number == 0)
        number = packageSequence.get();
    number = number == INT_MAX ? 1 : number + 1;
    packageCounter = number;
    if (number % 10 == 0) {
        if (PackageSequenceWriter::Thread* const writer = sequenceWriter)
            writer->post(number);
        else
            packageSequence.set(number);
    }
    serviceLog("网络通信：第%d个网络消息包：(len=%zu)\n", number, length);
    return number;
}

int currentPackageNumber() {
    return packageCounter;
}

void dumpPackage(int number, const char* remark, Bytes package) {
    const std::string name = platform::formatText(".\\xml\\msg-%08d%s.bin", number, remark);
    if (const auto file = platform::OutputFile::open(name, platform::WriteMode::replaceBinary))
        file->write(asText(package));
}

void dumpBadPackage(int number, const char* remark, Bytes package) {
    static const ReadOnce<int> saveBadPackage{IniFile::service, "net", "save-bad-package", 1};
    if (saveBadPackage.get() != 0)
        dumpPackage(number, remark, package);
}

} // namespace Q7
