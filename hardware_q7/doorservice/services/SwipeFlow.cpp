#include "hardware_q7/doorservice/services/SwipeFlow.h"

#include "hardware_q7/doorservice/services/LogRules.h"
#include "hardware_q7/doorservice/services/verification/SwipeVerdict.h"
#include "hardware_q7/doorservice/services/verification/VerdictActions.h"
#include "hardware_q7/doorservice/utility/PackageCounter.h"
#include "hardware_q7/doorservice/utility/RepeatGuard.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/IdNumber.h"
#include "host/TQString.h"
#include "platform/Clock.h"

#include <chrono>

namespace Q7 {
namespace {

const ReadOnce<int> idProcMode{IniFile::service, "common", "id-proc-mode", allProcessing};
const ReadOnce<int> icProcMode{IniFile::service, "common", "ic-proc-mode", allProcessing};

constexpr std::size_t shortestCardNo = 8;

// Application 8's readers send a 22-character number again and again while it is held before them.
constexpr int repeatingApp = 8;
constexpr std::size_t repeatedNumberSize = 22;
constexpr std::int64_t repeatSeconds = 5;

// Whether the number came within the last seconds, from its last swipe that was not a repeat.
bool isRepeat(const PassRecord& record) {
    if (appId != repeatingApp || record.cardNo.size() != repeatedNumberSize)
        return false;
    static RepeatGuard guard;
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(platform::now().time_since_epoch()).count();
    return !guard.admit(record.cardNo, now, repeatSeconds);
}

void rejectInvalid(const QueuedMessage& message) {
    logOpeningRule("非法消息");
    dumpBadPackage(message.number, "-bad(invalid)", message.data);
    serviceLog("非法数据包，长度=%d，数据=%s\n", static_cast<int>(message.data.size()),
               host::TQString::BinaryToHex(message.data).c_str());
    logClosingRule();
}

void rejectShortNumber(const QueuedMessage& message) {
    serviceLog("ERROR：忽略长度小于8字节的消息[卡号<8]\n");
    dumpBadPackage(message.number, "-bad(idsize)", message.data);
}

int callMessageHook(const QueuedMessage& message, const ServiceContext& service) {
    constexpr int swipeKind = 0;
    if (!service.messageHook)
        return -1;
    serviceDebugLog("DEBUG：开始调用应用同步处理回调函数\n");
    const int result = service.messageHook(swipeKind, message.data, message.peerText,
                                           message.transport == Transport::udp, message.isHttp);
    serviceDebugLog("DEBUG：结束调用应用同步处理回调函数\n");
    return result;
}

// Whether the processing mode hands the swipe to the chain, by what the controller made of it.
bool chainRuns(const SwipeState& swipe) {
    return (swipe.processingMode & (swipe.doorOpened ? judgeAccepted : judgeRefused)) != 0;
}

void handleDefault(SwipeState& swipe, const ServiceSettings& settings) {
    serviceDebugLog("DEBUG：开始默认同步消息处理函数\n");
    swipe.processingMode = (swipe.record.cardNo.size() == idNumberSize ? idProcMode : icProcMode).get();
    swipe.doorOpened = swipe.record.device.resultCode == "0";
    if (!chainRuns(swipe)) {
        serviceDebugLog("DEBUG：不满足处理模式条件，不处理\n");
        saveSwipe(swipe, settings);
        return;
    }
    serviceDebugLog("DEBUG：满足处理模式条件，开始处理\n");
    judgeSwipe(swipe, settings);
    actOnVerdict(swipe, settings);
}

} // namespace

void handleSwipe(const QueuedMessage& message, const ServiceContext& service) {
    logOpeningRule(synchronousTitle);
    SwipeState swipe;
    swipe.record = PassRecord::fromReport(message.peerText, message.data, message.isHttp);
    swipe.answer = answerRoute(message.peer, message.transport);
    swipe.peerText = message.peerText;
    swipe.packageNumber = message.number;
    if (isRepeat(swipe.record))
        return;
    if (!swipe.record.valid) {
        rejectInvalid(message);
        return;
    }
    serviceDebugLog("DEBUG：数据格式合法\n");
    swipe.hookResult = callMessageHook(message, service);
    if (swipe.record.cardNo.size() < shortestCardNo) {
        rejectShortNumber(message);
        return;
    }
    if (service.defaultHandlerEnabled)
        handleDefault(swipe, service.settings);
    else
        acknowledgeSwipe(swipe);
    logClosingRule();
}

} // namespace Q7
