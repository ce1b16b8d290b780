#include "host/Profile.h"

#include "host/TQString.h"
#include "platform/IniCache.h"
#include "platform/IniWriter.h"
#include "platform/Text.h"

#include <map>
#include <mutex>
#include <tuple>

namespace host {
namespace {

using Place = std::tuple<std::string, std::string, std::string>; // file, section, key

std::mutex overridesLock; // guards `overrides`
std::map<Place, std::string> overrides;

std::optional<std::string> findOverride(std::string_view section, std::string_view key, std::string_view file) {
    const std::lock_guard guard{overridesLock};
    const auto found = overrides.find(Place{file, section, key});
    if (found == overrides.end())
        return std::nullopt;
    return found->second;
}

} // namespace

std::string kspGetPrivateProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                                       std::string_view file) {
    if (auto value = findOverride(section, key, file))
        return *value;
    return std::string{platform::readIni(file)->find(section, key).value_or(fallback)};
}

int kspGetPrivateProfileInt(std::string_view section, std::string_view key, int fallback, std::string_view file) {
    const std::string value = kspGetPrivateProfileString(section, key, "", file);
    return value.empty() ? fallback : static_cast<int>(platform::leadingInteger(value));
}

bool kspWritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                                  std::string_view file) {
    return platform::writeIniValue(file, section, key, value);
}

std::vector<int> getIntList(std::string_view section, std::string_view key, std::string_view file) {
    return TQString::GetIntList(kspGetPrivateProfileString(section, key, "", file));
}

std::set<int> getIntSet(std::string_view section, std::string_view key, std::string_view file) {
    const std::vector<int> list = getIntList(section, key, file);
    return {list.begin(), list.end()};
}

std::set<std::string> getStringSet(std::string_view section, std::string_view key, std::string_view file) {
    std::set<std::string> items;
    const std::string value = kspGetPrivateProfileString(section, key, "", file);
    for (const std::string_view item : platform::split(value, ";,"))
        if (const std::string_view trimmed = platform::trimText(item); !trimmed.empty())
            items.emplace(trimmed);
    return items;
}

std::map<int, int> getIntMap(std::string_view section, std::string_view key, std::string_view file) {
    std::map<int, int> pairs;
    const std::string value = kspGetPrivateProfileString(section, key, "", file);
    for (const std::string_view item : platform::split(value, ";,")) {
        const auto equals = item.find('=');
        if (equals == std::string_view::npos)
            continue;
        pairs[static_cast<int>(platform::leadingInteger(item.substr(0, equals)))] =
            static_cast<int>(platform::leadingInteger(item.substr(equals + 1)));
    }
    return pairs;
}

void overrideProfileValue(std::string_view section, std::string_view key, std::string_view value,
                          std::string_view file) {
    const std::lock_guard guard{overridesLock};
    overrides[Place{file, section, key}] = value;
}

} // namespace host
