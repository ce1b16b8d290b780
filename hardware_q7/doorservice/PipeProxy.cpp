#include "hardware_q7/doorservice/PipeProxy.h"

#include "hardware_q7/doorservice/BizHandler.h"
#include "hardware_q7/doorservice/OnlineDevices.h"
#include "hardware_q7/doorservice/utility/FunctionTrace.h"
#include "hardware_q7/doorservice/utility/NamedPipe.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/StreamManager.h"
#include "host/TQString.h"
#include "host/UdpCommunicator.h"
#include "platform/Text.h"

#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

namespace Q7 {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Read at each start of the proxy.
constexpr Setting<std::string> pipeName{IniFile::local, "net", "pipe-name", "ko-vex-q9"};
constexpr Setting<int> pipeDebug{IniFile::local, "net", "pipe-debug", 0};

const ReadOnce<int> dumpRegistry{IniFile::local, "net", "dump-board-comm-info", 0};

constexpr auto acceptSlice = 1s; // a stop ends the wait for a client sooner
constexpr auto collectPause = 100ms;
constexpr std::size_t largestRequest = 65'000;
constexpr std::size_t loggedPayload = 128;

void logRule() {
    serviceLog("-----------------------------------------------------------\n");
}

// One client's request, from its read to the last message written back.
class ClientRequest {
public:
    ClientRequest(CNamedPipe& pipe, bool isDebug) : pipe{pipe}, isDebug{isDebug} {}

    void serve();
    void logEnd() const;

private:
    struct Asked {
        std::shared_ptr<SocketBase> endpoint;
        std::unique_lock<std::recursive_mutex> held; // the endpoint's connectionLock
    };

    void forwardDirectly(Bytes payload) const;
    void runCommand(Bytes payload);
    void forward(Bytes payload);
    void collect();
    bool takeAnswers(const std::string& remote, SocketBase& endpoint);
    bool isStillAsked(const std::string& remote, const SocketBase& endpoint) const;
    void endWaiting();

    // "\n" and the bytes in hex with pipe-debug on, else nothing.
    std::string debugSuffix(Bytes bytes) const;

    CNamedPipe& pipe; // connected to the client
    const bool isDebug;

    PipeRequestHeader header;
    std::map<std::string, Asked> pending; // by remote; a peer stays asked until it leaves
    int sentCount = 0;
    bool answered = false;
    std::set<std::string> sources;
    int lastResult = 1; // of the connect and the read, and then of each answer written
};

void ClientRequest::serve() {
    OwnedBytes request(largestRequest);
    const auto size = pipe.read(request);
    if (!size) {
        lastResult = 0;
        return;
    }
    request.resize(*size);
    // A client that gave up waiting for its turn must not have its request carried out later, when no one expects it.
    if (pipe.hasClientLeft()) {
        serviceLog("通信管道：客户端已经断开，请求不予处理，字节=%zu\n", request.size());
        lastResult = 0;
        return;
    }

    const auto decoded = decodePipeRequestHeader(request);
    if (!decoded) {
        serviceLog("通信管道：请求不完整或目标无结束符，不予处理，字节=%zu\n", request.size());
        pipe.write(asBytes(pipeEndMessage));
        return;
    }
    header = *decoded;
    const Bytes payload = Bytes{request}.subspan(PipeRequestHeader::size);
    serviceLog("通信管道：消息目标 %s%s\n", header.target.c_str(), debugSuffix(atMost(payload, loggedPayload)).c_str());

    switch (pipeRequestKind(header, payload.size())) {
    case PipeRequestKind::directForward:
        forwardDirectly(payload);
        break;
    case PipeRequestKind::internalCommand:
        runCommand(payload);
        break;
    case PipeRequestKind::forward:
        forward(payload);
        collect();
        break;
    case PipeRequestKind::nothing:
        break;
    }
    if (!answered)
        pipe.write(asBytes(pipeEndMessage));
}

void ClientRequest::logEnd() const {
    serviceLog("通信管道：调用结束=%d,发送设备数=%d,返回设备数=%zu\n", lastResult, sentCount, sources.size());
    logRule();
}

void ClientRequest::forwardDirectly(Bytes payload) const {
    const auto address = host::parseAddress(header.target);
    const auto endpoint = address ? StreamManager::instance().find(*address) : nullptr;
    const char* route = "err";
    int result = 0;
    if (endpoint) {
        route = endpoint->isUdp() ? "udp" : "tcp";
        result = endpoint->send(payload, *address) ? static_cast<int>(payload.size()) : -1;
    }
    serviceLog("通信管道：直接转发 目标=%s(%s),字节=%d\n", header.target.c_str(), route, result);
}

void ClientRequest::runCommand(Bytes payload) {
    if (header.command == 1)
        updateOnlineDevices(platform::upToZero(asText(payload)));
    else if (header.command == 2)
        getOnlineDevices(pipe, header.command);
}

// Each peer is awaited before its request goes out, so that no answer comes too early to be kept.
void ClientRequest::forward(Bytes payload) {
    for (const auto& [remote, endpoint] : StreamManager::instance().snapshot()) {
        const auto address = host::parseAddress(remote);
        if (!address || !isAsked(header.selector, endpoint->getGlobalId(remote)))
            continue;
        std::unique_lock held{endpoint->connectionLock};
        serviceLog("通信管道：请求转发 -> %s%s\n", selectorOrAll(header).c_str(),
                   debugSuffix(atMost(payload, loggedPayload)).c_str());
        endpoint->awaitAnswers(remote);
        endpoint->send(payload, *address);
        ++sentCount;
        pending.insert_or_assign(remote, Asked{endpoint, std::move(held)});
    }
}

// The request has one deadline, which every answer taken moves on.
void ClientRequest::collect() {
    const auto wait = answerWait(header.timeoutMs);
    auto deadline = SteadyClock::now() + wait;
    // A client that has gone takes no answer, so the next one need not wait for its time-out.
    while (!pending.empty() && serviceRunning && !pipe.hasClientLeft()) {
        for (auto entry = pending.begin(); entry != pending.end();) {
            const std::string& remote = entry->first;
            SocketBase& endpoint = *entry->second.endpoint;
            if (takeAnswers(remote, endpoint))
                deadline = SteadyClock::now() + wait;
            const PeerProgress progress = peerProgress(isStillAsked(remote, endpoint), endpoint.answerCount(remote),
                                                       header.expectedAnswers, SteadyClock::now() > deadline);
            if (progress == PeerProgress::awaiting) {
                ++entry;
                continue;
            }
            // A peer that is no longer asked must not fill a queue that nobody takes from.
            endpoint.setProxyState(remote, progress == PeerProgress::complete   ? ProxyState::answered
                                           : progress == PeerProgress::timedOut ? ProxyState::timedOut
                                                                                : ProxyState::idle);
            entry = pending.erase(entry);
        }
        if (!pending.empty())
            std::this_thread::sleep_for(collectPause);
    }
    endWaiting();
}

bool ClientRequest::takeAnswers(const std::string& remote, SocketBase& endpoint) {
    auto record = endpoint.popAnswer(remote);
    if (!record)
        return false;
    serviceLog("通信管道：数据返回 <- %s\n", selectorOrAll(header).c_str());
    for (; record; record = endpoint.popAnswer(remote)) {
        const OwnedBytes message = answerMessage(*record);
        lastResult = pipe.write(message) ? 1 : 0;
        answered = true;
        serviceLog("通信管道：返回转发 结果=%d,来源=%s %s\n", lastResult, record->source.c_str(),
                   debugSuffix(message).c_str());
        sources.insert(record->source);
    }
    return true;
}

bool ClientRequest::isStillAsked(const std::string& remote, const SocketBase& endpoint) const {
    return endpoint.hasRemote(remote) && isAsked(header.selector, endpoint.getGlobalId(remote));
}

// What a stop leaves asked.
void ClientRequest::endWaiting() {
    for (const auto& [remote, asked] : pending)
        asked.endpoint->setProxyState(remote, ProxyState::idle);
    pending.clear();
}

std::string ClientRequest::debugSuffix(Bytes bytes) const {
    return isDebug ? "\n" + host::TQString::BinaryToHex(bytes) : std::string{};
}

void logRegistry() {
    std::ostringstream text;
    text << "已经连接上的所有设备通信信息";
    StreamManager::instance().dump(text);
    serviceLog("%s", text.str().c_str());
}

} // namespace

void serveClient(CNamedPipe& pipe, bool isDebug) {
    serviceLog("-------------------------管道服务--------------------------\n");
    serviceLog("通信管道：调用开始=%d\n", 1);
    if (dumpRegistry.get() != 0)
        logRegistry();
    ClientRequest request{pipe, isDebug};
    request.serve();
    pipe.disconnect(); // the client sees the end
    request.logEnd();
}

PipeRequestKind pipeRequestKind(const PipeRequestHeader& header, std::size_t payloadSize) {
    if (header.target == "0" || header.selector == "0")
        return header.target.size() > 1 ? PipeRequestKind::directForward : PipeRequestKind::internalCommand;
    return payloadSize > 0 ? PipeRequestKind::forward : PipeRequestKind::nothing;
}

std::chrono::milliseconds answerWait(std::uint32_t timeoutMs) {
    return timeoutMs == 0 ? std::chrono::milliseconds{5s} : std::chrono::milliseconds{timeoutMs};
}

bool isAsked(std::string_view selector, std::string_view globalId) {
    return selector.empty() || selector == globalId;
}

std::string selectorOrAll(const PipeRequestHeader& header) {
    return header.selector.empty() ? "all" : header.selector;
}

PeerProgress peerProgress(bool isStillAsked, int answerCount, std::uint32_t expectedAnswers, bool isPastDeadline) {
    if (!isStillAsked)
        return PeerProgress::dropped;
    if (expectedAnswers > 0 && std::cmp_greater_equal(answerCount, expectedAnswers))
        return PeerProgress::complete;
    return isPastDeadline ? PeerProgress::timedOut : PeerProgress::awaiting;
}

OwnedBytes answerMessage(const AnswerRecord& record) {
    OwnedBytes message = record.data;
    ByteWriter{message}.text(0, AnswerRecord::headSize - 1, record.source);
    return message;
}

void BizHandler::ProxyThread() {
    const FunctionTrace trace{"BizHandler::ProxyThread"};
    const std::string name = pipeName.get();
    const bool isDebug = pipeDebug.get() != 0;
    CNamedPipe pipe;
    if (!pipe.Create(name)) {
        serviceLog("-----------------------打开管道失败------------------------\n");
        serviceLog("通信管道：创建管道失败，名称=%s\n", name.c_str());
        return;
    }
    while (serviceRunning) {
        if (pipe.waitForClient(acceptSlice))
            serveClient(pipe, isDebug);
    }
}

} // namespace Q7
