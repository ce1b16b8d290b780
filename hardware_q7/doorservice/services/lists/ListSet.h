#pragma once

#include <map>
#include <set>
#include <string>

namespace Q7 {

// The keys of one white or black list: card or ID numbers after their conversion, or whole lines that hold no "=",
// such as names. Ordered by unsigned bytes. The further fields of an entry are in the white-list fields.
using ListSet = std::set<std::string, std::less<>>;

// From the length of a number in bytes to the `formatCardNo` mode that converts a number of that length.
using NumberConversion = std::map<int, int>;

} // namespace Q7
