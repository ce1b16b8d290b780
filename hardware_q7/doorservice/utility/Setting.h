#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// A setting is declared once, beside its use, with its file, its default and, by its type, when it is read.
// Both types are ready before any other static object is built, and any thread may read them.
namespace Q7 {

enum class IniFile {
    driver,    // .\config\static.ini
    local,     // .\config.ini
    service,   // config.ini in the service folder
    checkDoor, // .\config\check-door.ini
};

std::string iniPath(IniFile file);

int readSetting(IniFile file, std::string_view section, std::string_view key, int fallback);
std::string readSetting(IniFile file, std::string_view section, std::string_view key, std::string_view fallback);
bool writeSetting(IniFile file, std::string_view section, std::string_view key, int value);
bool writeSetting(IniFile file, std::string_view section, std::string_view key, std::string_view value);

// Read from the file at every `get`. T is int or std::string.
template <class T>
struct Setting {
    using Default = std::conditional_t<std::is_same_v<T, std::string>, std::string_view, T>;

    IniFile file;
    std::string_view section;
    std::string_view key;
    Default fallback;

    T get() const { return readSetting(file, section, key, fallback); }

    // False when the file could not be written.
    bool set(const T& value) const { return writeSetting(file, section, key, value); }
};

// Read at the first `get` and kept for as long as the module stays loaded.
template <class T>
class ReadOnce {
public:
    constexpr ReadOnce(IniFile file, std::string_view section, std::string_view key,
                       typename Setting<T>::Default fallback)
        : setting{file, section, key, fallback} {}

    const T& get() const {
        std::call_once(once, [this] { value = setting.get(); });
        return *value;
    }

private:
    Setting<T> setting;
    mutable std::once_flag once;
    mutable std::optional<T> value;
};

} // namespace Q7
