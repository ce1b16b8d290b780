#include "platform/DbStatement.h"

#include "platform/CodePage.h"
#include "platform/DatabaseError.h"
#include "platform/DbConnection.h"
#include "platform/OdbcDiagnostics.h"

#include <algorithm>
#include <array>
#include <vector>

#include <sqlext.h>

namespace platform::odbc {
namespace {

// What one value is bound from; it must stay where it is until the statement has run.
struct Bound {
    std::string bytes;
    SQL_TIMESTAMP_STRUCT timestamp{};
    SQLINTEGER integer = 0;
    SQLLEN length = 0;
};

const char* kindOf(const Value& value) {
    constexpr std::array names{"text", "int", "timestamp", "long binary"};
    return names.at(value.index());
}

std::string variableInfo(const SqlText& sql, std::span<const Value> values) {
    std::string info;
    for (std::size_t at = 0; at < sql.variables.size(); ++at) {
        if (!info.empty())
            info += ", ";
        info += "Variable: " + sql.variables[at];
        if (at < values.size())
            info += std::string{" bound as "} + kindOf(values[at]);
    }
    return info;
}

SQLRETURN bind(SQLHSTMT statement, SQLUSMALLINT position, const Value& value, Bound& bound) {
    const auto bindBytes = [&](SQLSMALLINT cType, SQLSMALLINT sqlType) {
        bound.length = static_cast<SQLLEN>(bound.bytes.size());
        return SQLBindParameter(statement, position, SQL_PARAM_INPUT, cType, sqlType,
                                std::max<SQLULEN>(bound.bytes.size(), 1), 0, bound.bytes.data(), bound.length,
                                &bound.length);
    };
    switch (value.index()) {
    case 0:
        bound.bytes = gbkToUtf8(std::get<std::string>(value));
        return bindBytes(SQL_C_CHAR, SQL_VARCHAR);
    case 1:
        bound.integer = std::get<int>(value);
        return SQLBindParameter(statement, position, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &bound.integer, 0,
                                nullptr);
    case 2: {
        const auto& time = std::get<Timestamp>(value);
        bound.timestamp = {static_cast<SQLSMALLINT>(time.year),
                           static_cast<SQLUSMALLINT>(time.month),
                           static_cast<SQLUSMALLINT>(time.day),
                           static_cast<SQLUSMALLINT>(time.hour),
                           static_cast<SQLUSMALLINT>(time.minute),
                           static_cast<SQLUSMALLINT>(time.second),
                           0};
        bound.length = sizeof bound.timestamp;
        return SQLBindParameter(statement, position, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                                &bound.timestamp, 0, &bound.length);
    }
    default:
        bound.bytes = std::get<LongBinary>(value).bytes;
        return bindBytes(SQL_C_BINARY, SQL_LONGVARBINARY);
    }
}

} // namespace

Statement::Statement(Connection& connection, std::string_view statementText)
    : connection{connection}, sql{toOdbcText(statementText)}, original{statementText}, driverText{gbkToUtf8(sql.text)} {
    SQLHSTMT allocated = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &allocated))) {
        const Diagnostics diagnostics = diagnosticsOf(SQL_HANDLE_DBC, connection.handle());
        const Failure failure = connection.isLost() ? Failure::connection : Failure::statement;
        throw DatabaseError{failure, diagnostics.sqlState, diagnostics.message, original};
    }
    OwnedHandle<SQL_HANDLE_STMT> made{allocated};
    statement = allocated;
    // ODBC takes an integer attribute in place of the pointer.
    if (const auto seconds = connection.statementTimeout().count(); seconds > 0) {
        const auto timeout = static_cast<SQLULEN>(seconds);
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        SQLSetStmtAttr(allocated, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeout), 0);
    }
    const SQLRETURN prepared = SQLPrepare(allocated, reinterpret_cast<SQLCHAR*>(driverText.data()),
                                          static_cast<SQLINTEGER>(driverText.size()));
    if (!SQL_SUCCEEDED(prepared))
        fail();
    statement = made.release();
}

Statement::~Statement() {
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

void Statement::execute(std::span<const Value> values) {
    if (values.size() != sql.variables.size())
        throw DatabaseError{Failure::statement, "07002",
                            "the statement has " + std::to_string(sql.variables.size()) + " variables but " +
                                std::to_string(values.size()) + " values were given",
                            original, variableInfo(sql, values)};
    if (hasResult)
        SQLFreeStmt(statement, SQL_CLOSE);
    hasResult = false;
    SQLFreeStmt(statement, SQL_RESET_PARAMS);

    std::vector<Bound> bound(values.size());
    for (std::size_t at = 0; at < values.size(); ++at) {
        const SQLRETURN result = bind(statement, static_cast<SQLUSMALLINT>(at + 1), values[at], bound[at]);
        if (!SQL_SUCCEEDED(result))
            fail(values);
    }
    const SQLRETURN result = SQLExecute(statement);
    if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA)
        fail(values);
    SQLSMALLINT columns = 0;
    hasResult = SQL_SUCCEEDED(SQLNumResultCols(statement, &columns)) && columns > 0;
}

bool Statement::fetch() {
    if (!hasResult)
        return false;
    const SQLRETURN result = SQLFetch(statement);
    if (result == SQL_NO_DATA)
        return false;
    if (!SQL_SUCCEEDED(result))
        fail();
    return true;
}

std::optional<std::string> Statement::data(int column, SQLSMALLINT type) {
    std::string value;
    std::array<char, 8192> piece{};
    const SQLSMALLINT terminator = type == SQL_C_CHAR ? 1 : 0;
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN result = SQLGetData(statement, static_cast<SQLUSMALLINT>(column + 1), type, piece.data(),
                                            static_cast<SQLLEN>(piece.size()), &length);
        if (result == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(result))
            fail();
        if (length == SQL_NULL_DATA)
            return std::nullopt;
        const bool whole = result == SQL_SUCCESS;
        const std::size_t got = whole && length != SQL_NO_TOTAL ? static_cast<std::size_t>(length)
                                                                : piece.size() - static_cast<std::size_t>(terminator);
        value.append(piece.data(), std::min(got, piece.size() - static_cast<std::size_t>(terminator)));
        if (whole || value.size() >= longValueLimit)
            break;
    }
    if (value.size() > longValueLimit)
        value.resize(longValueLimit);
    return value;
}

std::optional<std::string> Statement::text(int column) {
    auto value = data(column, SQL_C_CHAR);
    if (value)
        *value = utf8ToGbk(*value);
    return value;
}

std::optional<std::string> Statement::bytes(int column) {
    return data(column, SQL_C_BINARY);
}

std::optional<std::int64_t> Statement::integer(int column) {
    SQLBIGINT value = 0;
    SQLLEN length = 0;
    const SQLRETURN result =
        SQLGetData(statement, static_cast<SQLUSMALLINT>(column + 1), SQL_C_SBIGINT, &value, 0, &length);
    if (!SQL_SUCCEEDED(result))
        fail();
    if (length == SQL_NULL_DATA)
        return std::nullopt;
    return value;
}

std::int64_t Statement::rowCount() {
    SQLLEN count = -1;
    if (!SQL_SUCCEEDED(SQLRowCount(statement, &count)))
        return -1;
    return count;
}

void Statement::fail(std::span<const Value> values) const {
    const Diagnostics diagnostics = diagnosticsOf(SQL_HANDLE_STMT, statement, connection.handle());
    const Failure failure = connection.judge(diagnostics);
    throw DatabaseError{failure, diagnostics.sqlState, diagnostics.message, original,
                        failure == Failure::value ? variableInfo(sql, values) : std::string{}};
}

} // namespace platform::odbc
