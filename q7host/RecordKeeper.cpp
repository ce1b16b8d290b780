#include "q7host/RecordKeeper.h"

#include "host/EventManager.h"
#include "host/HostDatabase.h"
#include "host/HostEvents.h"

#include <ace/INET_Addr.h>

#include <array>
#include <ostream>

namespace q7host {
namespace {

std::string addressText(const ACE_INET_Addr& address) {
    std::array<char, INET6_ADDRSTRLEN> host{};
    if (!address.get_host_addr(host.data(), static_cast<int>(host.size())))
        return {};
    return std::string{host.data()} + ':' + std::to_string(address.get_port_number());
}

} // namespace

RecordKeeper::RecordKeeper() {
    host::CEventManager::Instance()->addListener(host::recordOfferEvent, this);
}

RecordKeeper::~RecordKeeper() {
    host::CEventManager::Instance()->removeListener(host::recordOfferEvent, this);
}

void RecordKeeper::Dump(std::ostream& stream) {
    stream << "keeps record reports in data/host.db\n";
}

int RecordKeeper::handle(int /*event*/, std::intptr_t param, void* data) {
    auto& offer = *static_cast<host::RecordOffer*>(data);
    const auto& peer = *reinterpret_cast<const ACE_INET_Addr*>(param); // NOLINT(performance-no-int-to-ptr)
    const bool kept = host::storeRecordReport(offer.report, addressText(peer));
    offer.attributes["success"] = kept ? "true" : "false";
    return kept ? 0 : notHandled;
}

} // namespace q7host
