#pragma once

#include "hardware_q7/protocol/Recognition.h"
#include "hardware_q7/protocol/ReportHeader.h"
#include "platform/Clock.h"

#include <ace/Event_Handler.h>
#include <ace/INET_Addr.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <unordered_map>

namespace Q7 {

// A controller's answer frame on its way to a client of the pipe proxy.
struct AnswerRecord {
    static constexpr std::size_t capacity = 2048;
    static constexpr std::size_t headSize = 56;

    OwnedBytes data;    // a head of zero bytes, then the frame
    std::string source; // the address text of its sender
};

enum class ProxyState { idle = 0, awaiting = 1, answered = 2, timedOut = 4 };

// A socket of the door service, and the peers that it serves: any number on UDP, one on TCP.
//
// An endpoint is shared: the event loop and the registry hold it while it is in service, and a sender for as long
// as it sends. The socket is closed when the last of them lets go, so no frame can reach the next user of its
// descriptor. Any thread may call what is not marked otherwise.
class SocketBase : public ACE_Event_Handler, public std::enable_shared_from_this<SocketBase> {
public:
    const Transport transport;
    bool isUdp() const { return transport == Transport::udp; }

    // Logs, and sends all of the bytes or gives false.
    bool send(Bytes bytes, const ACE_INET_Addr& peer);

    // For the event loop's thread only.
    virtual ssize_t recv(MutableBytes buffer) = 0; // never waits; -1 for a failure
    virtual bool hasEnded() const { return false; }
    virtual void onPackageDispatched(const ACE_INET_Addr& /*peer*/) {}
    int handle_timeout(const ACE_Time_Value& time, const void* argument) override;
    int nullReadCount = 0; // the receives in a row that brought nothing

    // Only StreamManager changes who the peers are, so that it and the endpoints always agree.
    void addRemote(const std::string& remote);
    virtual void removeRemote(const std::string& remote);
    void bindIds(const std::string& remote, const DeviceIds& ids);

    // A stranger has no id, was last heard now, and is not noted by any of these.
    bool hasRemote(const std::string& remote) const;
    std::string getGlobalId(const std::string& remote) const;
    platform::Time getLastTime(const std::string& remote) const;
    void updateLastTime(const std::string& remote);

    // "globalId,shortId,remote,isUdp,lastTime;"
    std::string describe(const std::string& remote) const;
    void dump(std::ostream& out, const std::string& remote) const;

    // The pipe proxy's side, for each peer apart. While a peer is awaited, the answer frames that it sends are kept,
    // oldest first; those of a peer that is not awaited are dropped.
    // From now on the peer is awaited: whatever it had queued is dropped, and its count begins again at 0.
    void awaitAnswers(const std::string& remote);
    void setProxyState(const std::string& remote, ProxyState state);
    void pushAnswers(std::span<const OwnedBytes> frames, const std::string& source);
    // The peer's oldest answer; taking it adds 1 to its count.
    std::optional<AnswerRecord> popAnswer(const std::string& remote);
    int answerCount(const std::string& remote) const;

    // Held by the pipe proxy from sending a request through the endpoint until it has collected the answers. The
    // proxy takes it once for each peer that it asks, so the thread that holds it may take it again.
    std::recursive_mutex connectionLock;

protected:
    explicit SocketBase(Transport transport) : transport{transport} {}

    virtual bool sendAll(Bytes bytes, const ACE_INET_Addr& peer) = 0;

private:
    struct Peer {
        DeviceIds ids;
        platform::Time lastTime = platform::now();
    };

    Peer peerOf(const std::string& remote) const;
    std::string localText() const;

    mutable std::mutex peersLock; // guards `peers`; no other lock is taken under it
    std::unordered_map<std::string, Peer> peers;

    struct Awaited {
        ProxyState state = ProxyState::idle;
        int answerCount = 0;
        std::deque<AnswerRecord> answers;
    };

    mutable std::mutex answerLock;                    // guards `awaited`; no other lock is taken under it
    std::unordered_map<std::string, Awaited> awaited; // the peers that the proxy has asked
};

} // namespace Q7
