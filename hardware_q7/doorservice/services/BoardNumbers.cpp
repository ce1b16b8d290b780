#include "hardware_q7/doorservice/services/BoardNumbers.h"

#include "hardware_q7/doorservice/utility/AddressText.h"
#include "hardware_q7/doorservice/utility/DeviceSender.h"
#include "hardware_q7/doorservice/utility/NumberText.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/Sound.h"

#include <climits>

namespace Q7 {
namespace {

const ReadOnce<int> allocationEnabled{IniFile::local, "common", "enable-allocId", 0};
constexpr Setting<int> lastNumber{IniFile::local, "common", "allocId", 10000};
constexpr Setting<std::string> commandSetting{IniFile::local, "common", "allocId-resp-cmd",
                                              "setId=%d;setIp=192.168.0.1%02d;setIpAlloc=0"};

struct Allocation {
    int number;
    std::string command;
};

std::mutex allocationLock;   // guards `lastNumber` and `commandTemplate`
std::string commandTemplate; // kept once it is not empty

bool asksForNumber(std::string_view text) {
    constexpr std::string_view key = "rawId=";
    const std::size_t at = text.find(key);
    return at != std::string_view::npos && platform::leadingInteger(text.substr(at + key.size())) == 1;
}

// Nothing when the number cannot be noted as taken, since the next controller would get it too.
std::optional<Allocation> allocate() {
    constexpr std::size_t maxTemplateSize = 1023;
    const std::lock_guard guard{allocationLock};
    const int last = lastNumber.get();
    if (last == INT_MAX || !lastNumber.set(last + 1))
        return std::nullopt;

    const int number = last + 1;
    if (commandTemplate.empty())
        commandTemplate = commandSetting.get().substr(0, maxTemplateSize);
    return Allocation{number,
                      platform::fillTemplate(commandTemplate, {intToString(number), intToString(number % 100)})};
}

} // namespace

void allocateBoardNumberIfAsked(std::string_view messageText, const ACE_INET_Addr& peer) {
    if (allocationEnabled.get() == 0 || !asksForNumber(messageText))
        return;
    const std::string peerText = addressText(peer);
    const auto allocation = allocate();
    if (!allocation) {
        serviceLog("错误(ERROR)：无法保存allocId，没有为IP地址为%s的设备分配板号\n", peerText.c_str());
        return;
    }

    sendTextCommand(allocation->command, peer);
    speak(platform::formatText("分配了%05d", allocation->number));
    serviceLog("自动设置了IP地址为%s的设备的出厂板号=%d,指令=%s\n", peerText.c_str(), allocation->number,
               allocation->command.c_str());
}

} // namespace Q7
