#pragma once

#include "hardware_q7/doorservice/services/area/AreaServer.h"
#include "hardware_q7/doorservice/utility/DgramEndPointBase.h"

#include <mutex>

namespace Q7 {

// The area server's UDP socket. It stays in the event loop whatever a datagram holds. It answers nobody while
// `[common] enable-area-server` of .\config.ini is 0, and does not authenticate its peers: the protocol has no means
// to.
class Antiback_Endpoint final : public DgramEndPointBase {
public:
    explicit Antiback_Endpoint(const ACE_INET_Addr& local);

    int handle_input(ACE_HANDLE handle) override;

private:
    std::mutex lock; // held from after a datagram is received and counted until its answer is sent
    AreaServer server;
};

} // namespace Q7
