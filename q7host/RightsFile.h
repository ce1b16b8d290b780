#pragma once

#include "host/PowerInfo.h"
#include "q7host/Commands.h"

#include <string>
#include <variant>
#include <vector>

namespace q7host {

// The right that put-right writes, of the card, the times, readers, zone and count given.
host::PowerInfo rightFrom(const Arguments& given);

// The rights of a file with one line "card,from,until,readers,zone,count" for each, the fields in the forms that
// put-right takes them, the card in UTF-8. Blank lines are passed over. Or what is wrong, naming the line.
std::variant<std::vector<host::PowerInfo>, std::string> readRightsFile(const std::string& path);

} // namespace q7host
