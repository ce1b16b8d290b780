#pragma once

#include <string_view>

namespace Q7 {

// The key of [db<index>] in the service's configuration, or that of [db] where it is missing there.
int getDbInt(std::string_view key, int index, int fallback);

} // namespace Q7
