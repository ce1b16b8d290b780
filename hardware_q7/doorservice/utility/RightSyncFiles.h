#pragma once

#include <string_view>

namespace Q7 {

// Whether the controller's pending or processing file holds anything. Never for a serial that is no plain name.
bool areRightsWaiting(std::string_view serial);

} // namespace Q7
