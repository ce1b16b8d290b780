#include "hardware_q7/doorservice/utility/DbSetting.h"

#include "hardware_q7/doorservice/utility/ConfigCrypt.h"
#include "hardware_q7/doorservice/utility/NumberText.h"
#include "hardware_q7/doorservice/utility/Setting.h"

namespace Q7 {
namespace {

constexpr std::size_t valueLimit = 10'239;

std::string cut(std::string value) {
    if (value.size() > valueLimit)
        value.resize(valueLimit);
    return value;
}

} // namespace

int getDbInt(std::string_view key, int index, int fallback) {
    const int common = readSetting(IniFile::service, "db", key, fallback);
    return readSetting(IniFile::service, "db" + intToString(index), key, common);
}

std::string getDbString(std::string_view key, int index) {
    std::string own = cut(readSetting(IniFile::service, "db" + intToString(index), key, ""));
    return own.empty() ? cut(readSetting(IniFile::service, "db", key, "")) : own;
}

std::string getDbSecretString(std::string_view key, std::string_view scrambledKey, int index) {
    const std::string scrambled = getDbString(scrambledKey, index);
    return scrambled.empty() ? getDbString(key, index) : decryptConfigValue(scrambled);
}

std::string getDbConnectString(int index) {
    return getDbSecretString("dbstr", "dbstr-crypt", index);
}

platform::odbc::Connection::Options getDbConnectionOptions(int index) {
    return {std::chrono::seconds{getDbInt("login-timeout", index, 5)},
            std::chrono::seconds{getDbInt("statement-timeout", index, 15)}, true};
}

} // namespace Q7
