#pragma once

#include "hardware_q7/doorservice/utility/SocketBase.h"

#include <map>
#include <vector>

namespace Q7 {

// The peers that the service can reach, each with the endpoint that serves it. There is one entry for an address
// and one for a globalId; the newest wins. Callable from any thread. Only the two listings cost more with more peers.
class StreamManager {
public:
    static StreamManager& instance();

    // Greets the peer, and ends whatever had its address before.
    void add(const ACE_INET_Addr& peer, const std::shared_ptr<SocketBase>& endpoint);

    // A TCP connection is closed; a UDP peer is a stranger until its next datagram.
    void remove(const std::string& remote);

    // The same, unless the address has passed to another endpoint.
    void removeIfPresent(const std::string& remote, const SocketBase& endpoint);

    // Null for a stranger.
    std::shared_ptr<SocketBase> find(const ACE_INET_Addr& peer) const;

    // Removes every other peer that holds the globalId. Does nothing for a peer that has been removed itself.
    void bindIds(const SocketBase& endpoint, const std::string& remote, const DeviceIds& ids);

    // Gives each listed peer of `globalIds` (remote → globalId) that globalId and an empty shortId, all at once: no
    // listed peer ends another, even where globalIds pass from one to another or two share one. Those that share one
    // all go when another peer binds it. A peer that is not registered is left out.
    void rebind(const std::map<std::string, std::string, std::less<>>& globalIds);

    // Lets go of every endpoint without telling it.
    void clear();

    using Entry = std::pair<std::string, std::shared_ptr<SocketBase>>;

    // All three go by the order of the address texts. The copy keeps its endpoints alive.
    std::vector<Entry> snapshot() const;
    std::string listText() const;
    void dump(std::ostream& out) const;

private:
    // With `lock` held.
    std::vector<Entry> sortedEntries() const;
    bool serves(const SocketBase& endpoint, const std::string& remote) const;
    void erase(const std::string& remote);
    // Binds a registered peer and notes it as a holder of its new globalId, and no longer of its old one.
    void bindOne(const std::string& remote, const DeviceIds& ids);
    void forgetGlobalId(const std::string& remote, const std::string& globalId);

    mutable std::mutex lock; // guards both maps; an endpoint's locks and the log's are taken under it
    std::unordered_map<std::string, std::shared_ptr<SocketBase>> entries;
    // Each holder of a globalId, so that a binding ends all the others without a walk of every peer.
    std::unordered_multimap<std::string, std::string> remotesByGlobalId;
};

} // namespace Q7
