#pragma once

#include "hardware_q7/doorservice/utility/ConnectionPool.h"
#include "hardware_q7/doorservice/utility/DatabaseErrorText.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "platform/DbStatement.h"

#include <string>
#include <vector>

namespace Q7 {

// Runs one of the operator's queries on a connection of the application's database and, when it gives a row, hands
// the first to `read(statement)`. `bind(statement)` gives the values for the query's inputs, in their order.
// Without a connection, or on a failure, nothing more is read; both are logged. The connection goes back with a
// commit on every path. Any thread may call it; no lock is held during the query.
template <class Bind, class Read>
void readFirstRow(const std::string& sql, Bind bind, Read read) {
    using platform::odbc::DatabaseError;
    const int index = appDb;
    DbConnection* const connection = getConnection(index, __FILE__, __LINE__);
    if (connection == nullptr) {
        serviceLog("错误：获取数据库连接失败！\n");
        return;
    }
    try {
        platform::odbc::Statement statement{*connection, sql};
        const std::vector<platform::odbc::Value> values = bind(statement);
        statement.execute(values);
        if (statement.fetch())
            read(statement);
    } catch (const DatabaseError& error) {
        logDatabaseError(error, __FILE__, __LINE__);
    } catch (...) {
        serviceLog("错误：%s", "unknown exception\n");
    }
    try {
        releaseConnection(connection, true, index);
    } catch (const DatabaseError& error) {
        logDatabaseError(error, __FILE__, __LINE__);
    }
}

} // namespace Q7
