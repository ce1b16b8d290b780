#pragma once

#include "hardware_q7/protocol/Recognition.h"

#include <ace/INET_Addr.h>

#include <string>

namespace Q7 {

// One report or swipe, as the receive path hands it on.
struct QueuedMessage {
    OwnedBytes data;
    ACE_INET_Addr peer;
    std::string peerText;
    Transport transport = Transport::udp;
    bool isHttp = false; // converted from an HTTP-style request
    int number = 0;      // from countPackage; it names the files that the message leaves behind
};

} // namespace Q7
