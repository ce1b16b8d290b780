#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"

#include <map>
#include <mutex>

namespace Q7 {
namespace {

std::mutex entriesLock; // guards `entries`
std::map<std::string, std::vector<std::string>, std::less<>> entries;

std::string fieldOf(const std::vector<std::string>& entry, ListField field) {
    return entry[static_cast<std::size_t>(field)];
}

} // namespace

void setWhiteListFields(std::string key, std::vector<std::string> fields) {
    fields.resize(listFieldCount);
    const std::lock_guard guard{entriesLock};
    entries.insert_or_assign(std::move(key), std::move(fields));
}

std::optional<std::vector<std::string>> whiteListEntry(std::string_view key) {
    const std::lock_guard guard{entriesLock};
    const auto found = entries.find(key);
    if (found == entries.end())
        return std::nullopt;
    return found->second;
}

std::string getWhiteListField(std::string_view number, int index) {
    if (index < 0 || index >= listFieldCount)
        return {};
    const auto entry = whiteListEntry(number);
    return entry ? (*entry)[static_cast<std::size_t>(index)] : std::string{};
}

std::string getWhiteListField(std::string_view number, ListField field) {
    return getWhiteListField(number, static_cast<int>(field));
}

std::pair<std::string, std::string> getWhiteListValidity(std::string_view number) {
    const auto entry = whiteListEntry(number);
    if (!entry)
        return {};
    return {fieldOf(*entry, ListField::effectiveTime), fieldOf(*entry, ListField::expireTime)};
}

} // namespace Q7
