#pragma once

#include <ace/INET_Addr.h>

namespace Q7 {

// Tells the controller the control mode that the site has set for this time of day, if it has set one.
void sendModeSwitch(const ACE_INET_Addr& peer);

} // namespace Q7
