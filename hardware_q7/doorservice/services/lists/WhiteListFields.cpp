#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"

namespace Q7 {
namespace {

// With the lock held.
const std::vector<std::string>* entryOf(std::string_view number) {
    const auto found = whiteListFields.find(number);
    if (found == whiteListFields.end())
        return nullptr;
    found->second.resize(listFieldCount);
    return &found->second;
}

} // namespace

std::map<std::string, std::vector<std::string>, std::less<>> whiteListFields;
constinit std::mutex whiteListFieldsLock;

void setWhiteListFields(std::string key, std::vector<std::string> fields) {
    const std::lock_guard guard{whiteListFieldsLock};
    whiteListFields.insert_or_assign(std::move(key), std::move(fields));
}

std::string getWhiteListField(std::string_view number, int index) {
    if (index < 0 || index >= listFieldCount)
        return {};
    const std::lock_guard guard{whiteListFieldsLock};
    const auto* const entry = entryOf(number);
    return entry ? (*entry)[static_cast<std::size_t>(index)] : std::string{};
}

std::string getWhiteListField(std::string_view number, ListField field) {
    return getWhiteListField(number, static_cast<int>(field));
}

std::pair<std::string, std::string> getWhiteListValidity(std::string_view number) {
    const std::lock_guard guard{whiteListFieldsLock};
    const auto* const entry = entryOf(number);
    if (!entry)
        return {};
    return {(*entry)[static_cast<std::size_t>(ListField::effectiveTime)],
            (*entry)[static_cast<std::size_t>(ListField::expireTime)]};
}

} // namespace Q7
