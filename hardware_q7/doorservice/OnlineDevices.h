#pragma once

#include "hardware_q7/protocol/Bytes.h"
#include "platform/NamedPipe.h"

#include <map>
#include <string>
#include <string_view>

// The two internal commands of the pipe proxy, which let a client of the pipe manage the registry of peers without
// talking to a controller. For the proxy's thread.
namespace Q7 {

// Command 1. `list` holds lines "remote=globalId", a remote being a peer's address text as the registry keeps it.
// Each listed peer gets that globalId and an empty shortId; every other peer is removed. Logs the counts.
void updateOnlineDevices(std::string_view list);

// Command 2: writes the registry's list to the client as one message, and logs it.
void getOnlineDevices(platform::PipeConnection& client, std::uint32_t command);

// remote → globalId. A line that is not two fields around one "=" is left out; the last line for a remote wins.
std::map<std::string, std::string, std::less<>> parseOnlineList(std::string_view list);

// The head of a request with only its command set, then the text, with no zero after it.
OwnedBytes deviceListMessage(std::uint32_t command, std::string_view listText);

} // namespace Q7
