#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The forms of what a command is given, on its command line or in a file.
namespace q7host {

// Digits only, and within the bounds.
std::optional<std::uint64_t> decimalWithin(std::string_view text, std::uint64_t lowest, std::uint64_t highest);

// Exactly "YYYY-MM-DD hh:mm:ss", and a day that the calendar has.
bool isTimeText(std::string_view text);

// "192.168.0.107"
bool isIpv4Text(std::string_view text);

// "192.168.0.107:65534", with a port from 1 to 65535.
bool isEndpointText(std::string_view text);

// "00.ab.cc.65.01.fe": six pairs of hexadecimal digits in either case.
bool isMacText(std::string_view text);

} // namespace q7host
