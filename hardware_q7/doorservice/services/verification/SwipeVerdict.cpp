#include "hardware_q7/doorservice/services/verification/SwipeVerdict.h"

#include "hardware_q7/doorservice/services/verification/ConditionChecks.h"
#include "hardware_q7/doorservice/services/verification/Direction.h"
#include "hardware_q7/doorservice/services/verification/ListChecks.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "host/Profile.h"

#include <optional>
#include <set>
#include <string>

namespace Q7 {
namespace {

// 1 checks the conditions also of swipes that the controller has accepted.
const ReadOnce<int> checkWhenDeviceOpened{IniFile::local, "common", "check-addi-when-dev-opened", 0};

// Guards' cards, which only the lists judge.
const std::set<std::string>& securityCards() {
    static const std::set<std::string> cards = host::getStringSet("common", "security-cards", iniPath(IniFile::local));
    return cards;
}

constexpr const char* peopleInside = "0";
constexpr const char* enteringKind = "1";
constexpr const char* leavingKind = "2";

bool acceptedByDevice(const PassRecord& record) {
    return record.device.resultCode == "0";
}

void addListFields(PassRecord& record) {
    if (const std::string note = fillListFields(record); !note.empty())
        addVerdictWord(record, note);
}

void verifyByLists(SwipeState& swipe, const ServiceSettings& settings) {
    PassRecord& record = swipe.record;
    if (!matchDirection(record, settings.serverVerify, settings)) {
        serviceDebugLog("DEBUG：不需要服务器黑白名单验证\n");
        return;
    }
    serviceDebugLog("DEBUG：需要服务器黑白名单验证\n");
    if (checkBlackList(record)) {
        serviceDebugLog("DEBUG：检查为黑名单\n");
        setVerdict(swipe, false, settings.blackWave, "黑名单");
        addListFields(record);
    } else if (checkWhiteList(swipe.answer, record)) {
        serviceDebugLog("DEBUG：检查为白名单\n");
        setVerdict(swipe, true, settings.normalWave, "正常");
        addListFields(record);
    } else if (acceptedByDevice(record)) {
        serviceDebugLog("DEBUG：检查为未知客户，但控制器已经开门，处理为正常\n");
        setVerdict(swipe, true, settings.normalWave, "正常");
    } else {
        serviceDebugLog("DEBUG：检查为未知客户，控制器也未验证成功，提示为未知人员\n");
        setVerdict(swipe, false, settings.unknownWave, "未知");
    }
}

// Whether the list verdict is final: the controller has opened and the site does not look further, or a guard swiped.
bool isExempt(const PassRecord& record) {
    if (checkWhenDeviceOpened.get() == 0 && acceptedByDevice(record)) {
        serviceDebugLog("DEBUG：设备已经开门，根据配置指示不再检查时段及次数限制\n");
        return true;
    }
    if (securityCards().contains(record.cardNo))
        return true;
    serviceDebugLog("DEBUG：非安保卡，开始条件检查\n");
    return false;
}

// One count check that the settings ask for: what it counts, its span and limits, its wave and its log name.
struct CountCheck {
    const char* kind;
    int span;
    int countLimit;
    int totalLimit;
    const std::string& wave;
    const char* name;
};

// The remaining count takes the place of the entry counts.
std::optional<CountCheck> countCheckFor(int direction, const ServiceSettings& settings) {
    if (direction == entering && settings.limitRemainTimes != 0)
        return CountCheck{peopleInside, 0, 0, settings.limitRemainTimes, settings.intimesWave, "滞留总数"};
    if (direction == entering && (settings.limitInTimes != 0 || settings.limitInTotaltimes != 0))
        return CountCheck{enteringKind,          settings.limitInTime,
                          settings.limitInTimes, settings.limitInTotaltimes,
                          settings.intimesWave,  "进入次数"};
    if (direction == leaving && (settings.limitOutTimes != 0 || settings.limitOutTotaltimes != 0))
        return CountCheck{leavingKind,
                          settings.limitOutTime,
                          settings.limitOutTimes,
                          settings.limitOutTotaltimes,
                          settings.outtimesWave,
                          "离开次数"};
    return std::nullopt;
}

// False when a limit is reached, which also leaves out the anti-passback step.
bool checkCounts(SwipeState& swipe, const ServiceSettings& settings) {
    if (!swipe.passed) {
        serviceDebugLog("DEBUG：验证未通过，检查进出次数限制被忽略\n");
        return false;
    }
    const auto check = countCheckFor(swipe.swipeDirection, settings);
    if (!check) {
        serviceDebugLog("DEBUG：刷卡方向未知或者未要求检查，检查进出次数限制被忽略\n");
        return true;
    }
    if (checkTimesLimit(check->kind, swipe.record, check->span, check->countLimit, check->totalLimit)) {
        serviceDebugLog("DEBUG：检查%s成功\n", check->name);
        return true;
    }
    setVerdict(swipe, false, check->wave, "次数限制");
    serviceDebugLog("DEBUG：检查%s失败\n", check->name);
    return false;
}

// The area server answers the controllers' anti-passback questions; the chain only notes the step.
void passAntiback(const SwipeState& swipe, bool counted, const ServiceSettings& settings) {
    if (counted && matchDirection(swipe.record, settings.antibackVerify, settings)) {
        serviceDebugLog("DEBUG：开始反潜回检查\n");
        serviceDebugLog("DEBUG：反潜回检查成功\n");
    } else {
        serviceDebugLog("DEBUG：检查反潜回被忽略\n");
    }
}

} // namespace

void addVerdictWord(PassRecord& record, std::string_view word) {
    record.verdictText.append(word).append(";");
}

void setVerdict(SwipeState& swipe, bool passed, const std::string& wave, std::string_view word) {
    swipe.passed = passed;
    swipe.soundFile = wave;
    addVerdictWord(swipe.record, word);
}

void checkTimeWindow(SwipeState& swipe, const ServiceSettings& settings) {
    if (!swipe.passed) {
        serviceDebugLog("DEBUG：验证未通过，检查时段被忽略\n");
    } else if (!matchDirection(swipe.record, settings.timezoneVerify, settings)) {
        serviceDebugLog("DEBUG：检查时段被忽略\n");
    } else if (checkIdCardTimeWindow(swipe.record)) {
        serviceDebugLog("DEBUG：检查时段成功\n");
    } else {
        setVerdict(swipe, false, settings.badtimeWave, "时段错误");
        serviceDebugLog("DEBUG：检查时段失败\n");
    }
}

// Whatever the verdict so far: a holder whom a guard let in by hand is let out.
void letOutManualEntry(SwipeState& swipe, const ServiceSettings& settings) {
    if (!settings.manualinAllowout || swipe.swipeDirection != leaving) {
        serviceDebugLog("DEBUG：手工开门进入的自动放出被忽略\n");
        return;
    }
    serviceDebugLog("DEBUG：手工开门进入的自动放出检查\n");
    if (!checkManualInAutoOut(swipe.record)) {
        serviceDebugLog("DEBUG：手工开门进入的自动放出检查结果为：条件不满足\n");
        return;
    }
    setVerdict(swipe, true, settings.normalWave, "人工放入自动放出");
    serviceDebugLog("DEBUG：手工开门进入的自动放出成功\n");
}

void closeVerdict(PassRecord& record) {
    if (!record.verdictText.empty())
        return;
    record.verdictText = "无";
    serviceDebugLog("DEBUG：无处理结果\n");
}

void judgeSwipe(SwipeState& swipe, const ServiceSettings& settings) {
    swipe.passed = true;
    swipe.soundFile.clear();
    verifyByLists(swipe, settings);
    if (!isExempt(swipe.record)) {
        checkTimeWindow(swipe, settings);
        swipe.swipeDirection = getSwipeDirection(swipe.record, settings);
        passAntiback(swipe, checkCounts(swipe, settings), settings);
        letOutManualEntry(swipe, settings);
    }
    closeVerdict(swipe.record);
}

} // namespace Q7
