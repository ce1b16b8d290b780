#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The fields of the list entries beyond their keys, for both lists and every source of them. Entries are only added
// or replaced, never removed, while the process runs.
namespace Q7 {

// The positions of an entry's fields that are read.
enum class ListField {
    name = 0,
    userId = 1,
    sex = 2,
    nation = 3,
    idNumber = 4,
    address = 5,
    birthday = 6,
    effectiveTime = 7, // "%Y-%m-%d %H:%M:%S"
    expireTime = 8,
    extra9 = 9,
    verdictNote = 14,
    extra15 = 15,
    orgLevel1 = 16, // to orgLevel4 = 19, the top level first
};

// Readers see exactly this many fields of an entry.
constexpr int listFieldCount = 21;

// One lock guards the entries; it is held for one entry at a time and never while another lock is taken. An entry
// keeps only the fields up to its last one that is not empty, so a list of numbers with a name each stays small.

// Replaces the entry of `key`. Readers see exactly `listFieldCount` fields of it, the missing ones empty; fields
// beyond them are dropped, and a field ends at a zero byte.
void setWhiteListFields(std::string key, std::vector<std::string> fields);

// Sets the fields at the given positions (0 to 20) of the entry of `key`, made when it has none, and keeps its
// others.
void updateWhiteListFields(std::string key, const std::vector<std::pair<ListField, std::string>>& fields);

// A copy of the entry of `key`, with its `listFieldCount` fields; none when it has no entry.
std::optional<std::vector<std::string>> whiteListEntry(std::string_view key);

// Empty when the number has no entry, or `index` is outside 0 to 20.
std::string getWhiteListField(std::string_view number, int index);
std::string getWhiteListField(std::string_view number, ListField field);

// The entry's effective and expire times; two empty texts when it has none.
std::pair<std::string, std::string> getWhiteListValidity(std::string_view number);

} // namespace Q7
