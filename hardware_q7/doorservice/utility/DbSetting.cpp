#include "hardware_q7/doorservice/utility/DbSetting.h"

#include "hardware_q7/doorservice/utility/NumberText.h"
#include "hardware_q7/doorservice/utility/Setting.h"

namespace Q7 {

int getDbInt(std::string_view key, int index, int fallback) {
    const int common = readSetting(IniFile::service, "db", key, fallback);
    return readSetting(IniFile::service, "db" + intToString(index), key, common);
}

} // namespace Q7
