/*
 * Turns each read or write of a setting into one host profile call on the file that iniPath picks,
 * keeping no value between calls.
 */
#include "hardware_q7/doorservice/utility/Setting.h"

#include "hardware_q7/doorservice/utility/NumberText.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "host/Profile.h"

namespace Q7 {

std::string iniPath(IniFile file) {
    switch (file) {
    case IniFile::driver:
        return std::string{host::staticIniFile};
    case IniFile::local:
        return ".\\config.ini";
    case IniFile::service:
        // Follows setServiceDir, unlike the local file: with the folder set to D:\q7 this gives
        // D:\q7\config.ini, while local stays .\config.ini. Until a folder is set, both are the
        // same path.
        return serviceIniPath();
    case IniFile::checkDoor:
        return ".\\config\\check-door.ini";
    }
    // Reached only by a value that no case names; a new enumerator needs its own case, or its path
    // is empty.
    return {};
}

int readSetting(IniFile file, std::string_view section, std::string_view key, int fallback) {
    return host::kspGetPrivateProfileInt(section, key, fallback, iniPath(file));
}

std::string readSetting(IniFile file, std::string_view section, std::string_view key, std::string_view fallback) {
    return host::kspGetPrivateProfileString(section, key, fallback, iniPath(file));
}

bool writeSetting(IniFile file, std::string_view section, std::string_view key, int value) {
    return host::kspWritePrivateProfileString(section, key, intToString(value), iniPath(file));
}

bool writeSetting(IniFile file, std::string_view section, std::string_view key, std::string_view value) {
    return host::kspWritePrivateProfileString(section, key, value, iniPath(file));
}

} // namespace Q7
