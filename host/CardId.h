#pragma once

#include <string>
#include <string_view>

namespace host {

// The card text in the host's form. Card numbers here are decimal texts, which the host keeps as they are, in
// whatever format and with whatever flags they come.
std::string ConvertCardId(std::string_view card, int format, int flags);

} // namespace host
