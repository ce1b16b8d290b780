#pragma once

#include "platform/FileDescriptor.h"

#include <cstdint>
#include <string>

namespace test {

// A port number that is free for UDP and TCP, and that neither another test nor the system will pick meanwhile.
class ReservedPort {
public:
    ReservedPort();

    std::uint16_t number() const { return port; }

    // An address that no other test uses, for a controller that must listen on a fixed port.
    std::string ownLoopbackIp() const;

    // The start of a config.ini whose service opens this port and no other; it ends within [net].
    std::string serviceSettings() const;

private:
    std::uint16_t port = 0;
    platform::FileDescriptor claim;
};

} // namespace test
