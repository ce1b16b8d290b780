#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The host's text functions.
namespace host::TQString {

// The leading decimal number, 0 when there is none, the nearest possible when it does not fit.
int GetInt(std::string_view text);
std::uint32_t GetUnsignedInt(std::string_view text);

// True for "true", "yes" and "on" in any case, and for a leading number that is not 0.
bool GetBool(std::string_view text);

// The numbers between ";" or ",". An empty item keeps its place as 0, except at the end.
std::vector<int> GetIntList(std::string_view text);

// The local time in the form of strftime.
[[gnu::format(strftime, 2, 0)]] std::string GetTimeString(platform::Time time,
                                                          const char* format = "%Y-%m-%d %H:%M:%S");

// Reads "year-month-day hour:minute:second" (each a decimal number) as local time; the zero time point for a text
// without all six numbers.
platform::Time GetTimeFromString(std::string_view text);

// The address at the front of "a.b.c.d:port" as the number a * 2^24 + b * 2^16 + c * 2^8 + d; 0 when there is none.
std::uint32_t GetIp(std::string_view address);

// This computer's IPv4 addresses as "a.b.c.d", each once, in the order in which the system lists its interfaces;
// interfaces that are down, and loopback addresses, are left out.
std::vector<std::string> GetIpAddresses();

// Two upper-case digits for each byte.
std::string BinaryToHex(std::span<const std::uint8_t> bytes);

} // namespace host::TQString
