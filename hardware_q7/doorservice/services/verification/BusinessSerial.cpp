#include "hardware_q7/doorservice/services/verification/BusinessSerial.h"

#include "hardware_q7/doorservice/services/verification/UsedSerials.h"
#include "hardware_q7/doorservice/utility/ConnectionPool.h"
#include "hardware_q7/doorservice/utility/DatabaseErrorText.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "platform/DbStatement.h"

#include <exception>
#include <vector>

namespace Q7 {
namespace {

using platform::odbc::DatabaseError;

// Read at every query, so that an edit counts from the next swipe.
constexpr Setting<std::string> serialQuery{IniFile::local, "app1", "sql", ""};

// The first column of the first row, every bind variable taking the number.
std::string firstText(DbConnection& connection, std::string_view sql, std::string_view number) {
    platform::odbc::Statement query{connection, sql};
    const std::vector<platform::odbc::Value> values(query.variableCount(), std::string{number});
    query.execute(values);
    return query.fetch() ? query.text(0).value_or("") : "";
}

} // namespace

std::string queryBusinessSerial(std::string_view number) {
    const std::string sql = serialQuery.get();
    DbConnection* const connection = getConnection(appDb, __FILE__, __LINE__);
    if (connection == nullptr) {
        serviceLog("错误：获取数据库连接失败！");
        return {};
    }
    std::string serial;
    try {
        serial = firstText(*connection, sql, number);
    } catch (const DatabaseError& error) {
        logDatabaseError(error, __FILE__, __LINE__);
    } catch (...) {
        serviceLog("错误：%s", "unknown exception");
    }
    try {
        releaseConnection(connection, true, appDb);
    } catch (const DatabaseError& error) {
        logDatabaseError(error, __FILE__, __LINE__);
    }
    return serial;
}

int checkApp1Serial(const PassRecord& record) {
    const std::string serial = queryBusinessSerial(record.cardNo);
    if (serial.empty()) {
        serviceDebugLog("DEBUG：根据卡号取业务流水失败\n");
        return 1;
    }
    switch (usedSerials().use(serial)) {
    case UsedSerials::Outcome::accepted:
        return 0;
    case UsedSerials::Outcome::used:
        serviceDebugLog("DEBUG：当前流水已经使用，应用验证失败\n");
        return 1;
    case UsedSerials::Outcome::unreadable:
        serviceLog("错误：读已使用流水文件失败\n");
        return 1;
    case UsedSerials::Outcome::unwritable:
        serviceDebugLog("DEBUG：写已使用流水文件失败\n");
        return 1;
    }
    return 1;
}

} // namespace Q7
