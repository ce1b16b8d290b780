#include "hardware_q7/doorservice/utility/PackageCounter.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "platform/File.h"

#include <atomic>
#include <climits>

namespace Q7 {
namespace {

constexpr Setting<int> packageSequence{IniFile::local, "net", "package-sequence", 0};

constinit std::atomic<int> packageCounter = 0; // 0 until it is loaded; written by one thread

} // namespace

int countPackage(std::size_t length) {
    int number = packageCounter;
    if (number == 0)
        number = packageSequence.get();
    number = number == INT_MAX ? 1 : number + 1;
    packageCounter = number;
    if (number % 10 == 0)
        packageSequence.set(number);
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
