#pragma once

#include "hardware_q7/doorservice/services/lists/ListSet.h"

#include <string>
#include <string_view>

namespace Q7 {

// The key that a list keeps for a number read from one of its sources: converted with `formatCardNo` when
// `conversion` holds the number's length in bytes, else as it is. `conversion` may be null.
std::string listKey(std::string_view number, const NumberConversion* conversion);

} // namespace Q7
