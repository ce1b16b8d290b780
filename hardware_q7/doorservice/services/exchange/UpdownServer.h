#pragma once

#include "hardware_q7/doorservice/services/exchange/UpdownConnection.h"
#include "hardware_q7/doorservice/utility/Setting.h"

#include <chrono>
#include <optional>

// What the two commands of the exchange share.
namespace Q7 {

// Read at every turn: 0 turns the whole exchange off.
inline constexpr Setting<int> updownEnabled{IniFile::local, "updown", "enabled", 0};

// The largest id of the persons kept so far: the next page asks for those beyond it.
inline constexpr Setting<int> downloadIndex{IniFile::local, "updown", "index", 0};

// A connection to `[updown] ip` and `port` within `timeouts` seconds, all read now. Nothing, after a log line,
// when there is none.
std::optional<UpdownConnection> connectToServer();

// Waits the pause that a new connection gives the server before the first request; false when the service stops.
bool pauseBeforeRequest();

} // namespace Q7
