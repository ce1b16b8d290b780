#pragma once

#include <ace/INET_Addr.h>

#include <string>

namespace Q7 {

// "a.b.c.d:port", the form in which the service knows a peer. Variables that hold it are called `remote`.
std::string addressText(const ACE_INET_Addr& address);

ACE_INET_Addr withPort(ACE_INET_Addr address, std::uint16_t port);

// That port on every IPv4 address of this computer; with 0 the system picks one.
ACE_INET_Addr anyLocalAddress(std::uint16_t port = 0);

} // namespace Q7
