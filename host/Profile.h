#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The host's ini files. Every read sees the file as it is now. Callable from any thread.
namespace host {

// The settings of the suite and its drivers.
constexpr std::string_view staticIniFile = ".\\config\\static.ini";

// `fallback` when the key is missing.
std::string kspGetPrivateProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                                       std::string_view file);

// The value's leading decimal number, in 32 bits; `fallback` when the key is missing or its value empty.
int kspGetPrivateProfileInt(std::string_view section, std::string_view key, int fallback, std::string_view file);

// The items of a value separated by ";" or ",", each without blanks at its ends; empty items are left out.
std::set<std::string> getStringSet(std::string_view section, std::string_view key, std::string_view file);

// The pairs of a value written "8=1;10=2" (or with ","), as numbers; items without "=" are left out, and of two
// items with the same first number the last counts.
std::map<int, int> getIntMap(std::string_view section, std::string_view key, std::string_view file);

// See platform::writeIniValue.
bool kspWritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                                  std::string_view file);

// See TQString::GetIntList.
std::vector<int> getIntList(std::string_view section, std::string_view key, std::string_view file);

// The same numbers as a set.
std::set<int> getIntSet(std::string_view section, std::string_view key, std::string_view file);

// From now on this process reads `value` for that key, whatever the file says. The names must be spelled as the
// readers spell them.
void overrideProfileValue(std::string_view section, std::string_view key, std::string_view value,
                          std::string_view file);

} // namespace host
