#include "hardware_q7/doorservice/services/verification/ListChecks.h"

#include "hardware_q7/doorservice/services/lists/ListStore.h"
#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"
#include "hardware_q7/doorservice/services/verification/BusinessSerial.h"
#include "hardware_q7/doorservice/services/verification/OnlineVerification.h"
#include "hardware_q7/doorservice/utility/RepeatGuard.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/IdNumber.h"
#include "host/Profile.h"
#include "host/TQString.h"

#include <chrono>
#include <set>

namespace Q7 {
namespace {

using Prefixes = std::set<std::string>;

const ReadOnce<int> repeatGuardSeconds{IniFile::service, "common", "not-allow-repeat-time", 0};
const ReadOnce<int> allowAllId{IniFile::service, "common", "allow-all-id", 0};
const ReadOnce<int> allowAllIc{IniFile::service, "common", "allow-all-ic", 0};
const ReadOnce<int> userIdToRemark{IniFile::local, "common", "fill-nbr2memo", 1};
const ReadOnce<int> checkValidity{IniFile::service, "common", "allow-eff-time", 0};
constexpr Setting<int> forwardOnlineAnswer{IniFile::service, "common", "online-rsp-handler", 0};

// Tells the controller that what follows is the online server's answer, for it to show.
constexpr std::string_view onlineAnswerMarker = "5E2A90C4D7F3B81A6C0E4F92B7D3A058=>";

const Prefixes& whitePrefixes() {
    static const Prefixes prefixes = host::getStringSet("common", "white-prefix", iniPath(IniFile::local));
    return prefixes;
}

const Prefixes& blackPrefixes() {
    static const Prefixes prefixes = host::getStringSet("common", "black-prefix", iniPath(IniFile::local));
    return prefixes;
}

bool isIdNumber(const std::string& number) {
    return number.size() == idNumberSize;
}

bool passesRepeatGuard(const std::string& number) {
    static RepeatGuard guard;
    const int seconds = repeatGuardSeconds.get();
    if (seconds == 0)
        return true;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(platform::now().time_since_epoch()).count();
    if (guard.admit(number, now, seconds))
        return true;
    serviceDebugLog("DEBUG：%d秒内不允许重复刷卡，验证失败\n", seconds);
    return false;
}

bool passesBusinessSerial(const PassRecord& record) {
    if (checkApp1Serial(record) == 0) {
        serviceDebugLog("DEBUG：应用白名单检查返回直接成功，验证通过\n");
        return true;
    }
    serviceDebugLog("DEBUG：应用白名单检查返回直接失败，验证失败\n");
    return false;
}

// The catch-all switches, the list and the prefixes. Each that takes the holder says so.
bool isWhiteLocally(const ListSet& list, PassRecord& record) {
    bool passed = false;
    if (allowAllId.get() != 0 && isIdNumber(record.cardNo)) {
        serviceDebugLog("DEBUG：所有身份证都算白名单，验证通过\n");
        passed = true;
    }
    if (allowAllIc.get() != 0) {
        serviceDebugLog("DEBUG：所有IC卡都算白名单，验证通过\n");
        passed = true;
    }
    if (!record.cardNo.empty() && list.contains(record.cardNo)) {
        serviceDebugLog("DEBUG：白名单中有当前卡号，验证通过\n");
        passed = true;
        if (userIdToRemark.get() != 0)
            record.remark = getWhiteListField(record.cardNo, ListField::userId);
    }
    if (!record.name.empty() && list.contains(record.name)) {
        serviceDebugLog("DEBUG：白名单中有当前姓名，验证通过\n");
        passed = true;
    }
    if (isIdNumber(record.cardNo)) {
        for (const std::string& prefix : whitePrefixes()) {
            if (record.cardNo.starts_with(prefix)) {
                serviceDebugLog("DEBUG：身份证号码前缀在白名单前缀列表中\n");
                passed = true;
            }
        }
    }
    return passed;
}

// The controller shows the answer; the holder does not pass by it. A stranger gets it at its own port.
void forwardToController(const Route& answer, const std::string& text) {
    if (answer.peer.get_port_number() == 0)
        return; // a card of the service's own reader, which no controller shows
    const Channel channel = answer.channel == Channel::datagram ? Channel::registeredOrDatagram : answer.channel;
    sendToDevice({answer.peer, channel, devAdminPort()}, asBytes(std::string{onlineAnswerMarker} + text));
    serviceDebugLog("DEBUG：HTTP实时在线验证返回数据已经转发给控制板=%s\n", text.c_str());
}

} // namespace

bool checkBlackList(const PassRecord& record) {
    if (isIdNumber(record.cardNo)) {
        for (const std::string& prefix : blackPrefixes()) {
            if (record.cardNo.starts_with(prefix)) {
                serviceDebugLog("DEBUG：身份证号码前缀在黑名单前缀列表中\n");
                return true;
            }
        }
    }
    // A list line "=x" gives an empty key, which must not bar every swipe without a number.
    if (!record.cardNo.empty() && listStore().blackList()->contains(record.cardNo)) {
        serviceDebugLog("DEBUG：号码在黑名单列表中\n");
        return true;
    }
    return false;
}

bool checkWhiteList(const Route& answer, PassRecord& record) {
    const ListStore::List list = listStore().whiteList();
    if (!passesRepeatGuard(record.cardNo))
        return false;
    if (appId == 1)
        return passesBusinessSerial(record);

    bool passed = isWhiteLocally(*list, record);
    std::string onlineAnswer;
    if (isOnlineCheckOn() && verifyOnline(record, onlineAnswer))
        passed = true;
    if (!onlineAnswer.empty() && forwardOnlineAnswer.get() != 0) {
        forwardToController(answer, onlineAnswer);
        return false;
    }
    if (passed && checkValidity.get() != 0 && !isEntryValid(record)) {
        serviceDebugLog("DEBUG：白名单有效期检查失败\n");
        passed = false;
    }
    return passed;
}

std::string fillListFields(PassRecord& record) {
    const auto entry = whiteListEntry(record.cardNo);
    const auto field = [&](ListField at) { return entry ? (*entry)[static_cast<std::size_t>(at)] : std::string{}; };
    record.device.listField15 = field(ListField::extra15);
    record.device.listField9 = field(ListField::extra9);
    record.device.listField1 = field(ListField::userId);
    return field(ListField::verdictNote);
}

// The times are texts of one form, "%Y-%m-%d %H:%M:%S", and so compare as their bytes.
bool isEntryValid(const PassRecord& record) {
    const std::string now = host::TQString::GetTimeString(platform::now());
    const auto [effective, expire] = getWhiteListValidity(record.cardNo);
    if (!effective.empty() && effective > now)
        return false;
    return expire.empty() || expire >= now;
}

} // namespace Q7
