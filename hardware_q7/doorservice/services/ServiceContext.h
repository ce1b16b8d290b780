#pragma once

#include "hardware_q7/doorservice/services/settings/ServiceSettings.h"

#include <functional>

namespace Q7 {

// Shows the driver a message, whole, with its report kind.
using MessageHook = std::function<int(int kind, Bytes message, std::string_view peerText, bool isUdp, bool isHttp)>;

// What the handlers of messages know of the service. It is filled before the first worker starts and only read
// from then on, so it needs no lock.
struct ServiceContext {
    ServiceSettings settings{};
    bool defaultHandlerEnabled = true; // whether the service judges swipes itself
    MessageHook messageHook{};         // may be empty
};

} // namespace Q7
