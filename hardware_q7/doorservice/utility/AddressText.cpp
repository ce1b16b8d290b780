#include "hardware_q7/doorservice/utility/AddressText.h"

#include "platform/Text.h"

namespace Q7 {

std::string addressText(const ACE_INET_Addr& address) {
    const std::uint32_t ip = address.get_ip_address();
    return platform::formatText("%u.%u.%u.%u:%d", ip >> 24U, (ip >> 16U) & 0xFFU, (ip >> 8U) & 0xFFU, ip & 0xFFU,
                                address.get_port_number());
}

ACE_INET_Addr withPort(ACE_INET_Addr address, std::uint16_t port) {
    address.set_port_number(port);
    return address;
}

ACE_INET_Addr anyLocalAddress(std::uint16_t port) {
    return ACE_INET_Addr{port, ACE_UINT32{INADDR_ANY}};
}

} // namespace Q7
