#include "hardware_q7/doorservice/utility/StreamManager.h"

#include "hardware_q7/doorservice/utility/AddressText.h"
#include "hardware_q7/doorservice/utility/DeviceSender.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"

namespace Q7 {

StreamManager& StreamManager::instance() {
    static StreamManager registry;
    return registry;
}

void StreamManager::add(const ACE_INET_Addr& peer, const std::shared_ptr<SocketBase>& endpoint) {
    const std::string remote = addressText(peer);
    serviceLog("来自 %s 的设备已经连接\n", remote.c_str());

    const std::lock_guard guard{lock};
    if (entries.contains(remote)) {
        serviceLog("警告：来自相同的源地址的连接已经存在，断开现有连接\n");
        erase(remote);
    }
    endpoint->addRemote(remote);
    entries.emplace(remote, endpoint);
    sendSingleByte(*endpoint, LinkByte::greeting, peer);
}

void StreamManager::remove(const std::string& remote) {
    const std::lock_guard guard{lock};
    erase(remote);
}

void StreamManager::removeIfPresent(const std::string& remote, const SocketBase& endpoint) {
    const std::lock_guard guard{lock};
    if (serves(endpoint, remote))
        erase(remote);
}

std::shared_ptr<SocketBase> StreamManager::find(const ACE_INET_Addr& peer) const {
    const std::string remote = addressText(peer);
    const std::lock_guard guard{lock};
    const auto entry = entries.find(remote);
    return entry == entries.end() ? nullptr : entry->second;
}

void StreamManager::bindIds(const SocketBase& endpoint, const std::string& remote, const DeviceIds& ids) {
    const std::lock_guard guard{lock};
    if (!serves(endpoint, remote))
        return;
    bindOne(remote, ids);
    if (ids.globalId.empty())
        return;
    // The pipe's list of online devices may have given the id to several peers, and all of them go.
    std::vector<std::string> olderHolders;
    const auto [first, last] = remotesByGlobalId.equal_range(ids.globalId);
    for (auto holder = first; holder != last; ++holder) {
        if (holder->second != remote)
            olderHolders.push_back(holder->second);
    }
    for (const std::string& olderHolder : olderHolders)
        erase(olderHolder);
}

void StreamManager::rebind(const std::map<std::string, std::string, std::less<>>& globalIds) {
    const std::lock_guard guard{lock};
    for (const auto& [remote, globalId] : globalIds) {
        const auto entry = entries.find(remote);
        if (entry != entries.end() && entry->second->hasRemote(remote))
            bindOne(remote, DeviceIds{.globalId = globalId, .shortId = {}});
    }
}

void StreamManager::clear() {
    const std::lock_guard guard{lock};
    entries.clear();
    remotesByGlobalId.clear();
}

std::vector<StreamManager::Entry> StreamManager::snapshot() const {
    const std::lock_guard guard{lock};
    return sortedEntries();
}

std::string StreamManager::listText() const {
    const std::lock_guard guard{lock};
    std::string text;
    for (const auto& [remote, endpoint] : sortedEntries())
        text += endpoint->describe(remote);
    return text;
}

void StreamManager::dump(std::ostream& out) const {
    const std::lock_guard guard{lock};
    out << "当前连接总数=" << entries.size() << "，详细信息：\n";
    for (const auto& [remote, endpoint] : sortedEntries()) {
        out << "managedKey=" << remote << ',';
        endpoint->dump(out, remote);
    }
    out << "\n\n";
}

std::vector<StreamManager::Entry> StreamManager::sortedEntries() const {
    std::vector<Entry> sorted{entries.begin(), entries.end()};
    std::ranges::sort(sorted, {}, &Entry::first);
    return sorted;
}

void StreamManager::bindOne(const std::string& remote, const DeviceIds& ids) {
    const std::shared_ptr<SocketBase>& endpoint = entries.at(remote);
    forgetGlobalId(remote, endpoint->getGlobalId(remote));
    endpoint->bindIds(remote, ids);
    if (!ids.globalId.empty())
        remotesByGlobalId.emplace(ids.globalId, remote);
}

void StreamManager::forgetGlobalId(const std::string& remote, const std::string& globalId) {
    const auto [first, last] = remotesByGlobalId.equal_range(globalId);
    const auto noted = std::find_if(first, last, [&](const auto& holder) { return holder.second == remote; });
    if (noted != last)
        remotesByGlobalId.erase(noted);
}

bool StreamManager::serves(const SocketBase& endpoint, const std::string& remote) const {
    const auto entry = entries.find(remote);
    return entry != entries.end() && entry->second.get() == &endpoint;
}

void StreamManager::erase(const std::string& remote) {
    const auto entry = entries.extract(remote);
    if (!entry)
        return;
    serviceLog("来自 %s 的设备已经断开\n", remote.c_str());
    forgetGlobalId(remote, entry.mapped()->getGlobalId(remote));
    entry.mapped()->removeRemote(remote);
}

} // namespace Q7
