#pragma once

#include <ace/INET_Addr.h>

#include <string_view>

namespace Q7 {

// Where the site allows it, tells a controller whose application message says "rawId=1" the next board number.
// No number is given out twice, by any thread or after a restart.
void allocateBoardNumberIfAsked(std::string_view messageText, const ACE_INET_Addr& peer);

} // namespace Q7
