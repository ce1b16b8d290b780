#pragma once

#include "hardware_q7/protocol/Bytes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Q7 {

bool isHexText(std::string_view text);

// Nothing for a text of odd length. Characters are not checked: what is no hex digit gives a meaningless byte.
std::optional<std::vector<std::uint8_t>> hexToBytes(std::string_view hex);

// RFC 4648, padded, without line breaks.
std::string base64Encode(Bytes bytes);

} // namespace Q7
