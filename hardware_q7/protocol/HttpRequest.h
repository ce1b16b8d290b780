#pragma once

#include "hardware_q7/protocol/Bytes.h"

#include <optional>

// Some controllers put a message into a request line: GET /path?name=VALUE HTTP/1.1. That is all there is of HTTP:
// the header lines mean nothing, and the answers are the usual frames.
namespace Q7 {

constexpr std::string_view httpMethod = "GET ";

// Whether the text starts with the method and has " HTTP" before any zero byte.
bool isHttpRequest(std::string_view text);

struct HttpMessage {
    OwnedBytes bytes;

    // Only for a value that does not start with ".": the text before its first "|", empty when it has none.
    std::optional<std::string> card = std::nullopt;
};

// The percent-decoded value, or the report that it stands for when it starts with a keyword such as ".signal.".
// A request without a value stays as it is. Nothing for a ".sendlog." value without fields.
std::optional<HttpMessage> convertHttpRequest(std::string_view request);

} // namespace Q7
