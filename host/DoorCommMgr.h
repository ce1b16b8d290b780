#pragma once

#include "host/UdpCommunicator.h"

#include <map>
#include <mutex>
#include <string_view>

namespace host {

// Owns the communicators, one for each controller address, for the life of the process.
class CDoorCommMgr {
public:
    static CDoorCommMgr* Instance();

    // Null when the board is unknown or its address cannot be read.
    UdpCommunicator* getCommByBoard(std::string_view board);

private:
    std::mutex lock; // guards `communicators`
    std::map<ACE_INET_Addr, UdpCommunicator> communicators;
};

} // namespace host
