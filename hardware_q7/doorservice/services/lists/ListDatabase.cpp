#include "hardware_q7/doorservice/services/lists/ListDatabase.h"

#include "hardware_q7/doorservice/services/lists/ListKey.h"
#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"
#include "hardware_q7/doorservice/utility/DatabaseErrorText.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "host/TQString.h"
#include "platform/Clock.h"
#include "platform/DbConnection.h"
#include "platform/DbStatement.h"

#include <exception>
#include <vector>

namespace Q7 {
namespace {

using platform::odbc::Statement;

// The columns after the key, in the order of the query, and the fields that they fill.
constexpr std::array columnFields{ListField::verdictNote, ListField::extra15, ListField::extra9, ListField::userId};

void readRows(Statement& query, ListSet& set, const NumberConversion* conversion) {
    while (query.fetch()) {
        std::string key = listKey(query.text(0).value_or(""), conversion);
        std::vector<std::pair<ListField, std::string>> fields;
        fields.reserve(columnFields.size());
        int column = 1;
        for (const ListField field : columnFields)
            fields.emplace_back(field, query.text(column++).value_or(""));
        set.insert(key);
        updateWhiteListFields(std::move(key), fields);
    }
}

} // namespace

int loadListFromDb(const NumberConversion* conversion, const std::string& sql, ListSet& set,
                   const std::string& connectString, const platform::odbc::Connection::Options& options) {
    if (sql.empty() || connectString.empty())
        return 0;
    // Such a query selects the entries that are valid now; each of its variables gets the time.
    const std::string now = host::TQString::GetTimeString(platform::now());
    try {
        // The connect string goes to the driver as the operator wrote it, and never into a log.
        platform::odbc::Connection connection{connectString, options};
        Statement query{connection, sql};
        query.execute(std::vector<platform::odbc::Value>(query.variableCount(), now));
        readRows(query, set, conversion);
        return 0;
    } catch (const platform::odbc::DatabaseError& error) {
        logDatabaseError(error, __FILE__, __LINE__);
    } catch (...) {
        serviceLog("错误：%s", "unknown exception");
    }
    return -1;
}

} // namespace Q7
