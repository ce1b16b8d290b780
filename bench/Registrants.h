#pragma once

#include "platform/FileDescriptor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Controllers that check in with the service, each from a UDP port of its own and with a global id of its own, and
// then stay silent. The service keeps each in its registry for as long as the sockets stay open and the run is
// shorter than its time-out for silent peers.
class Registrants {
public:
    // Those that got no answer to their check are left out. With `controllersIni`, also writes them there as the
    // host's controllers.
    Registrants(std::uint16_t servicePort, int count, const std::string& controllersIni);

    std::size_t count() const { return sockets.size(); }

private:
    std::vector<platform::FileDescriptor> sockets;
};

} // namespace bench
