#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"

#include "platform/Text.h"

#include <map>
#include <mutex>

namespace Q7 {
namespace {

// An entry's fields as one text, joined by zero bytes, up to its last field that is not empty. A name and a user
// id fit in the text's own room, so most entries need no block of their own for their fields.
using Packed = std::string;

constexpr std::string_view joint{"\0", 1};

std::mutex entriesLock; // guards `entries`
std::map<std::string, Packed, std::less<>> entries;

// A field ends at a zero byte, as the texts of files and databases do.
Packed pack(std::vector<std::string> fields) {
    if (fields.size() > listFieldCount)
        fields.resize(listFieldCount);
    while (!fields.empty() && platform::upToZero(std::string_view{fields.back()}).empty())
        fields.pop_back();
    Packed packed;
    for (std::size_t at = 0; at < fields.size(); ++at) {
        if (at > 0)
            packed += joint;
        packed += platform::upToZero(std::string_view{fields[at]});
    }
    packed.shrink_to_fit();
    return packed;
}

// Exactly `listFieldCount` fields.
std::vector<std::string> unpack(std::string_view packed) {
    std::vector<std::string> fields;
    if (!packed.empty())
        for (const std::string_view field : platform::split(packed, joint))
            fields.emplace_back(field);
    fields.resize(listFieldCount);
    return fields;
}

std::string fieldAt(std::string_view packed, std::size_t at) {
    const std::vector<std::string_view> fields = platform::split(packed, joint);
    return at < fields.size() ? std::string{fields[at]} : std::string{};
}

std::size_t positionOf(ListField field) {
    return static_cast<std::size_t>(field);
}

} // namespace

void setWhiteListFields(std::string key, std::vector<std::string> fields) {
    Packed packed = pack(std::move(fields));
    const std::lock_guard guard{entriesLock};
    entries.insert_or_assign(std::move(key), std::move(packed));
}

void updateWhiteListFields(std::string key, const std::vector<std::pair<ListField, std::string>>& fields) {
    const std::lock_guard guard{entriesLock};
    Packed& entry = entries[std::move(key)];
    std::vector<std::string> all = unpack(entry);
    for (const auto& [field, value] : fields)
        if (positionOf(field) < all.size())
            all[positionOf(field)] = value;
    entry = pack(std::move(all));
}

std::optional<std::vector<std::string>> whiteListEntry(std::string_view key) {
    Packed copy;
    {
        const std::lock_guard guard{entriesLock};
        const auto found = entries.find(key);
        if (found == entries.end())
            return std::nullopt;
        copy = found->second;
    }
    return unpack(copy);
}

std::string getWhiteListField(std::string_view number, int index) {
    if (index < 0 || index >= listFieldCount)
        return {};
    const std::lock_guard guard{entriesLock};
    const auto found = entries.find(number);
    return found == entries.end() ? std::string{} : fieldAt(found->second, static_cast<std::size_t>(index));
}

std::string getWhiteListField(std::string_view number, ListField field) {
    return getWhiteListField(number, static_cast<int>(field));
}

std::pair<std::string, std::string> getWhiteListValidity(std::string_view number) {
    const std::lock_guard guard{entriesLock};
    const auto found = entries.find(number);
    if (found == entries.end())
        return {};
    return {fieldAt(found->second, positionOf(ListField::effectiveTime)),
            fieldAt(found->second, positionOf(ListField::expireTime))};
}

} // namespace Q7
