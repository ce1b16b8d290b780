#include "hardware_q7/doorservice/ReceivePath.h"
#include "hardware_q7/doorservice/services/LogRules.h"
#include "hardware_q7/doorservice/utility/DeviceSender.h"
#include "hardware_q7/doorservice/utility/RightSyncFiles.h"
#include "hardware_q7/protocol/HttpRequest.h"
#include "hardware_q7/protocol/IdCardBlock.h"
#include "host/Profile.h"
#include "host/TQString.h"

namespace Q7 {
namespace {

using Kind = Recognition::Kind;

void logHex(Bytes bytes) {
    serviceLog("%s", host::TQString::BinaryToHex(bytes).c_str());
}

void logUnparsable(Bytes held) {
    serviceLog("网络通信：无法解析消息，清除连接中的缓存重新开始\n");
    logHex(held);
}

void logEmptyPackage() {
    serviceLog("网络通信：解析消息的处理有问题,n==0\n");
}

void logCutExtension(Bytes block, std::size_t extensionSize) {
    serviceLog("错误(ERROR)：扩展信息长度检测失败。长度=%zu\n", extensionSize);
    logHex(slice(block, 0, 16));
    logHex(slice(block, IdCardBlock::extensionAt, 128));
}

// What a tester wants sent back for that card; usually nothing.
std::string testAnswerFor(const std::string& card) {
    constexpr std::size_t maxSize = 1023;
    const std::string text = host::kspGetPrivateProfileString("response", card, "", ".\\http-test.ini");
    return platform::replaceAll(platform::replaceAll(text.substr(0, maxSize), "\\n", "\n"), "\\r", "\r");
}

} // namespace

void ReceivePath::discardUnparsable(Inbox& inbox) {
    logUnparsable(inbox.held());
    inbox.resetReceiveBuffer();
}

bool ReceivePath::parsePackage() {
    if (!inbox.held().empty())
        endpoint.updateLastTime(inbox.remote);

    Recognition front = recognise(inbox.held(), endpoint.transport);
    if (front.kind != Kind::answerFrame)
        handOverAnswers();
    if (front.kind == Kind::linkCheck)
        answerLinkCheck();
    for (; front.kind == Kind::linkCheck; front = recognise(inbox.held(), endpoint.transport))
        inbox.consumeReceiveBuffer(front.taken);

    if (inbox.held().empty())
        serviceDebugLog("网络通信：接收缓冲区中的数据已经处理完毕\n");
    if (front.kind == Kind::incomplete)
        return false;
    take(front);
    inbox.consumeReceiveBuffer(front.taken);
    return true;
}

// Whatever the peer sent after its answers, and whatever is done about it, comes after the proxy has them.
void ReceivePath::handOverAnswers() {
    endpoint.pushAnswers(answers, inbox.remote);
    answers.clear();
}

void ReceivePath::answerLinkCheck() {
    logOpeningRule(synchronousTitle);
    const bool hasRights = areRightsWaiting(endpoint.getGlobalId(inbox.remote));
    serviceLog("连接检查-单字节%s\n", hasRights ? "-软件服务检查到有权限要同步" : "");
    sendSingleByte(endpoint, hasRights ? LinkByte::rightsWait : LinkByte::check, inbox.peer);
    logClosingRule();
}

void ReceivePath::take(const Recognition& front) {
    switch (front.kind) {
    case Kind::incomplete:
    case Kind::linkCheck:
        break;
    case Kind::answerFrame:
        serviceDebugLog("网络通信：接收到的消息包大小=%zu\n", front.package.size());
        answers.push_back(copyOf(front.package));
        break;
    case Kind::cutIdCardBlock:
        logCutExtension(front.package, front.claimed);
        [[fallthrough]];
    case Kind::message:
        dispatch(copyOf(front.package), false);
        break;
    case Kind::httpRequest:
        takeHttpRequest(front.package);
        break;
    case Kind::badAnswerLength:
        serviceDebugLog("网络通信：无效消息长度信息=%zu\n", front.claimed);
        break;
    case Kind::zeroPrefix:
        logEmptyPackage();
        break;
    case Kind::neverFits:
        serviceLog("网络通信：socket中缓存了太多未处理记录或者死循环(len=%zu)，重置\n", inbox.held().size());
        break;
    case Kind::badPrefix:
        serviceLog("未收到足够数据,packageLen=%zu,recv_n=%zu", front.claimed, inbox.held().size());
        [[fallthrough]];
    case Kind::unknown:
        logUnparsable(inbox.held());
        break;
    }
}

void ReceivePath::takeHttpRequest(Bytes request) {
    auto message = convertHttpRequest(asText(request));
    if (!message) {
        logUnparsable(request);
        return;
    }
    if (message->card) {
        serviceDebugLog("DEBUG：获取HTTP上报卡号=%s,req=%s,\n", message->card->c_str(),
                        std::string{asText(message->bytes)}.c_str());
        sendTestAnswer(*message->card);
    }
    if (message->bytes.empty())
        logEmptyPackage();
    else
        dispatch(std::move(message->bytes), true);
}

void ReceivePath::sendTestAnswer(const std::string& card) {
    const std::string answer = card.empty() ? "" : testAnswerFor(card);
    if (answer.empty())
        return;
    sendToDevice(answerRoute(inbox.peer, endpoint.transport), asBytes(answer));
    serviceDebugLog("DEBUG：发送返回数据,rsp=%s\n", answer.c_str());
}

} // namespace Q7
