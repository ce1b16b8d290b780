#include "hardware_q7/doorservice/utility/SocketBase.h"

#include "hardware_q7/doorservice/utility/AddressText.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "host/TQString.h"

#include <ace/Log_Msg.h>

namespace Q7 {

using host::TQString::GetTimeString;

bool SocketBase::send(Bytes bytes, const ACE_INET_Addr& peer) {
    serviceLog("网络通信：发送数据 %s\n", addressText(peer).c_str());
    return sendAll(bytes, peer);
}

int SocketBase::handle_timeout(const ACE_Time_Value& /*time*/, const void* /*argument*/) {
    ACE_DEBUG((LM_DEBUG, "(%P|%t) timed out for endpoint\n"));
    return 0;
}

void SocketBase::addRemote(const std::string& remote) {
    const std::lock_guard guard{peersLock};
    peers[remote] = Peer{};
}

void SocketBase::removeRemote(const std::string& remote) {
    {
        const std::lock_guard guard{peersLock};
        peers.erase(remote);
    }
    const std::lock_guard guard{answerLock};
    awaited.erase(remote);
}

void SocketBase::bindIds(const std::string& remote, const DeviceIds& ids) {
    const std::lock_guard guard{peersLock};
    if (const auto peer = peers.find(remote); peer != peers.end())
        peer->second.ids = ids;
}

bool SocketBase::hasRemote(const std::string& remote) const {
    const std::lock_guard guard{peersLock};
    return peers.contains(remote);
}

std::string SocketBase::getGlobalId(const std::string& remote) const {
    return peerOf(remote).ids.globalId;
}

platform::Time SocketBase::getLastTime(const std::string& remote) const {
    return peerOf(remote).lastTime;
}

void SocketBase::updateLastTime(const std::string& remote) {
    const std::lock_guard guard{peersLock};
    if (const auto peer = peers.find(remote); peer != peers.end())
        peer->second.lastTime = platform::now();
}

std::string SocketBase::describe(const std::string& remote) const {
    const Peer peer = peerOf(remote);
    return platform::formatText("%s,%s,%s,%d,%s;", peer.ids.globalId.c_str(), peer.ids.shortId.c_str(), remote.c_str(),
                                isUdp() ? 1 : 0, GetTimeString(peer.lastTime).c_str());
}

void SocketBase::dump(std::ostream& out, const std::string& remote) const {
    const Peer peer = peerOf(remote);
    std::size_t queued = 0;
    ProxyState state = ProxyState::idle;
    {
        const std::lock_guard guard{answerLock};
        if (const auto entry = awaited.find(remote); entry != awaited.end()) {
            queued = entry->second.answers.size();
            state = entry->second.state;
        }
    }
    out << "local=" << localText() << ",data=" << queued << ",state=" << static_cast<int>(state)
        << "\n ->globalId=" << peer.ids.globalId << "\n ->shortId=" << peer.ids.shortId << "\n ->remote=" << remote
        << "\n ->isUdp=" << (isUdp() ? 1 : 0) << "\n ->lastTime=" << GetTimeString(peer.lastTime) << "\n\n";
}

void SocketBase::awaitAnswers(const std::string& remote) {
    const std::lock_guard guard{answerLock};
    Awaited& peer = awaited[remote];
    peer = Awaited{};
    peer.state = ProxyState::awaiting;
}

void SocketBase::setProxyState(const std::string& remote, ProxyState state) {
    const std::lock_guard guard{answerLock};
    if (const auto entry = awaited.find(remote); entry != awaited.end())
        entry->second.state = state;
}

void SocketBase::pushAnswers(std::span<const OwnedBytes> frames, const std::string& source) {
    if (frames.empty())
        return;
    const std::lock_guard guard{answerLock};
    const auto entry = awaited.find(source);
    if (entry == awaited.end() || entry->second.state != ProxyState::awaiting)
        return;
    for (const OwnedBytes& frame : frames) {
        if (AnswerRecord::headSize + frame.size() > AnswerRecord::capacity)
            continue;
        AnswerRecord record{OwnedBytes(AnswerRecord::headSize + frame.size()), source};
        ByteWriter{record.data}.bytes(AnswerRecord::headSize, frame);
        entry->second.answers.push_back(std::move(record));
    }
}

std::optional<AnswerRecord> SocketBase::popAnswer(const std::string& remote) {
    const std::lock_guard guard{answerLock};
    const auto entry = awaited.find(remote);
    if (entry == awaited.end() || entry->second.answers.empty())
        return std::nullopt;
    AnswerRecord record = std::move(entry->second.answers.front());
    entry->second.answers.pop_front();
    ++entry->second.answerCount;
    return record;
}

int SocketBase::answerCount(const std::string& remote) const {
    const std::lock_guard guard{answerLock};
    const auto entry = awaited.find(remote);
    return entry == awaited.end() ? 0 : entry->second.answerCount;
}

SocketBase::Peer SocketBase::peerOf(const std::string& remote) const {
    const std::lock_guard guard{peersLock};
    const auto peer = peers.find(remote);
    return peer == peers.end() ? Peer{} : peer->second;
}

std::string SocketBase::localText() const {
    ACE_INET_Addr local = anyLocalAddress();
    auto size = static_cast<socklen_t>(local.get_size());
    ::getsockname(get_handle(), static_cast<sockaddr*>(local.get_addr()), &size);
    return addressText(local);
}

} // namespace Q7
