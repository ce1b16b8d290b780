#pragma once

#include "hardware_q7/protocol/Bytes.h"

#include <string>

// One entry of a controller's record log, of which these read the first 16 bytes.
namespace Q7 {

// "isNull", "isEvent", "isLog" or "isOperLog"; empty for any other kind.
const char* recordKindName(Bytes record);

// The card of a swipe; for a record of another kind, its two words as "%d;%d".
std::string recordCardText(Bytes record);

} // namespace Q7
