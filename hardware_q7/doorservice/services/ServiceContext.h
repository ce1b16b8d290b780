#pragma once

#include "hardware_q7/doorservice/services/settings/ServiceSettings.h"

#include <ace/INET_Addr.h>

#include <functional>

namespace Q7 {

// Shows the driver a message, whole, with its report kind.
using MessageHook = std::function<int(int kind, Bytes message, std::string_view peerText, bool isUdp, bool isHttp)>;

// Asks the host whether a record report may be confirmed: 0 when it has accepted the record.
using AsyncRecordHook = std::function<int(const ACE_INET_Addr& peer, Bytes report, bool isHttp)>;

// What the handlers of messages know of the service. It is filled before the first worker starts and only read
// from then on, so it needs no lock.
struct ServiceContext {
    ServiceSettings settings{};
    bool defaultHandlerEnabled = true; // whether the service judges swipes itself
    MessageHook messageHook{};         // may be empty
    AsyncRecordHook asyncRecordHook{}; // may be empty, which accepts every record
};

} // namespace Q7
