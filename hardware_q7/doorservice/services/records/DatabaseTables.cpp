#include "hardware_q7/doorservice/services/records/DatabaseTables.h"

#include "hardware_q7/doorservice/utility/DatabaseErrorText.h"
#include "hardware_q7/doorservice/utility/DbSetting.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "platform/DbConnection.h"
#include "platform/Text.h"

#include <exception>
#include <map>
#include <string>
#include <vector>

namespace Q7 {
namespace {

// Connect string to the name that the log gives the database, the first one collected.
std::map<std::string, std::string> databasesToPrepare(int index) {
    std::map<std::string, std::string> databases;
    const auto collect = [&](const std::string& connectString, const char* label) {
        if (!connectString.empty() && platform::toLowerAscii(connectString).find("access") == std::string::npos)
            databases.emplace(connectString, label);
    };
    // The list databases as the list reload reads them, so that a site need not keep a password in the clear.
    if (getDbInt("enable-white", index, 0) != 0)
        collect(getDbSecretString("whitedb", "whitedb-crypt", index), "白名单数据库");
    if (getDbInt("enable-black", index, 0) != 0)
        collect(getDbSecretString("blackdb", "blackdb-crypt", index), "黑名单数据库");
    collect(getDbConnectString(index), "刷卡记录数据库");
    return databases;
}

} // namespace

int createDatabaseTables() {
    const int index = appId;
    const std::string text = getDbString("create-sqlserver-sql", index);
    std::vector<std::string_view> statements;
    for (const std::string_view statement : platform::split(text, ";"))
        if (!platform::trimText(statement).empty())
            statements.push_back(statement);
    if (statements.empty())
        return 0;

    for (const auto& [connectString, label] : databasesToPrepare(index)) {
        try {
            platform::odbc::Connection connection{connectString, getDbConnectionOptions(index)};
            for (const std::string_view statement : statements)
                connection.run(statement);
        } catch (const platform::odbc::DatabaseError& error) {
            serviceLog("\n=======================================================\n"
                       "尝试创建数据库表，如果提示已经存在的错误信息，请忽略。\n数据库：%s，错误：%s",
                       label.c_str(), databaseErrorText(error, __FILE__, __LINE__).c_str());
        } catch (const std::exception& error) {
            serviceLog("错误：Exception Handled at %s:%d\nMESSAGE: %s，数据库：%s", __FILE__, __LINE__, error.what(),
                       label.c_str());
        } catch (...) {
            serviceLog("错误：Exception Handled at %s:%d\nMESSAGE: unknown exception，数据库：%s", __FILE__, __LINE__,
                       label.c_str());
        }
    }
    return 0;
}

} // namespace Q7
