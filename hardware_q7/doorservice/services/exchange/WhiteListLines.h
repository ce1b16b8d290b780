#pragma once

#include "hardware_q7/doorservice/services/exchange/UserInfo.h"

#include <string>
#include <vector>

namespace Q7 {

// The lines "number=name#id\n" of 白名单.txt for the persons, one for the certificate number and one for the card
// number of each, where they are set. The list file splits a line at its line breaks, ";", "=" (the first), "#"
// and "|", so a downloaded text may hold none of them where it could cut or add a line or a field: a number that
// holds one, or any control byte, gives no line; in a name each becomes a blank. Both are logged.
std::string whiteListLines(const std::vector<UserInfo>& users);

} // namespace Q7
