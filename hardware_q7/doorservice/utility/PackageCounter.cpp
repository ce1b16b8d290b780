#include "hardware_q7/doorservice/utility/PackageCounter.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "platform/File.h"

#include <climits>

namespace Q7 {
namespace {

constexpr Setting<int> packageSequence{IniFile::local, "net", "package-sequence", 0};

int packageCounter = 0; // 0 until it is loaded

} // namespace

int countPackage(std::size_t length) {
    if (packageCounter == 0)
        packageCounter = packageSequence.get();
    packageCounter = packageCounter == INT_MAX ? 1 : packageCounter + 1;
    if (packageCounter % 10 == 0)
        packageSequence.set(packageCounter);
    serviceLog("网络通信：第%d个网络消息包：(len=%zu)\n", packageCounter, length);
    return packageCounter;
}

void dumpPackage(int number, const char* remark, Bytes package) {
    const std::string name = platform::formatText(".\\xml\\msg-%08d%s.bin", number, remark);
    if (const auto file = platform::OutputFile::open(name, platform::WriteMode::replaceBinary))
        file->write(asText(package));
}

} // namespace Q7
