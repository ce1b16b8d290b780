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

} // namespace q7host
