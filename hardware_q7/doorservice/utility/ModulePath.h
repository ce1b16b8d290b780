#pragma once

#include <string>
#include <string_view>

namespace Q7 {

// The full path of the loaded program or library with that file name, in any case; empty when there is none.
std::string getModulePath(std::string_view name);

} // namespace Q7
