#include "platform/DbConnection.h"

#include "platform/CodePage.h"
#include "platform/DbStatement.h"
#include "platform/OdbcDiagnostics.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include <sqlext.h>

namespace platform::odbc {
namespace {

SQLPOINTER integerAttribute(std::int64_t value) {
    // ODBC takes an integer attribute in place of the pointer.
    return reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(value)); // NOLINT(performance-no-int-to-ptr)
}

// A text that the driver gives about the connection, in lower case; empty when it gives none.
std::string lowerInfoText(SQLHDBC connection, SQLUSMALLINT infoType) {
    std::array<SQLCHAR, 256> text{};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, infoType, text.data(), static_cast<SQLSMALLINT>(text.size()), &length)))
        return {};
    return toLowerAscii(reinterpret_cast<const char*>(text.data()));
}

bool isSqliteDriver(SQLHDBC connection) {
    return lowerInfoText(connection, SQL_DRIVER_NAME).find("sqlite") != std::string::npos;
}

bool isPostgresServer(SQLHDBC connection) {
    return lowerInfoText(connection, SQL_DBMS_NAME) == "postgresql";
}

// PostgreSQL's driver carries a statement's time-out as the session's statement_timeout, which it sets only when it
// believes the value changed. It may send that after the statement has already begun to wait on a lock, and inside a
// transaction, whose rollback undoes it while the driver still counts it as set: from then on nothing ends a statement
// that waits. Set here, with auto-commit still on, the value is the session's own and no later rollback takes it.
void holdServerStatementTimeout(SQLHDBC connection, std::chrono::seconds timeout) {
    SQLHSTMT made = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &made))) {
        const Diagnostics diagnostics = diagnosticsOf(SQL_HANDLE_DBC, connection);
        throw DatabaseError{Failure::connection, diagnostics.sqlState, diagnostics.message};
    }
    const OwnedHandle<SQL_HANDLE_STMT> statement{made};
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(timeout);
    std::string set = "SET statement_timeout = " + std::to_string(milliseconds.count());
    if (!SQL_SUCCEEDED(
            SQLExecDirect(made, reinterpret_cast<SQLCHAR*>(set.data()), static_cast<SQLINTEGER>(set.size())))) {
        const Diagnostics diagnostics = diagnosticsOf(SQL_HANDLE_STMT, made, connection);
        throw DatabaseError{Failure::connection, diagnostics.sqlState, diagnostics.message, set};
    }
}

bool hasKey(std::string_view connectString, std::string_view key) {
    return std::ranges::any_of(connectPairs(connectString), [&](const auto& pair) { return pair.first == key; });
}

bool namesSqliteDriver(std::string_view connectString) {
    for (const auto& [key, value] : connectPairs(connectString))
        if (key == "driver")
            return toLowerAscii(value).find("sqlite") != std::string::npos;
    return false;
}

std::string withBusyTimeout(const std::string& connectString, std::chrono::seconds timeout) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(timeout);
    return connectString + (connectString.ends_with(';') || connectString.empty() ? "" : ";") +
           "Timeout=" + std::to_string(milliseconds.count()) + ";";
}

} // namespace

Connection::Connection(std::string_view connectString, const Options& options) : timeout{options.statementTimeout} {
    SQLHDBC made = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment(), &made)))
        throw DatabaseError{Failure::connection, "HY001", "no ODBC connection handle could be made"};
    OwnedHandle<SQL_HANDLE_DBC> owned{made};
    SQLSetConnectAttr(made, SQL_ATTR_LOGIN_TIMEOUT, integerAttribute(options.logOnTimeout.count()), 0);
    SQLSetConnectAttr(made, SQL_ATTR_CONNECTION_TIMEOUT, integerAttribute(options.statementTimeout.count()), 0);

    const auto logOn = [&](std::string utf8) {
        return SQLDriverConnect(made, nullptr, reinterpret_cast<SQLCHAR*>(utf8.data()),
                                static_cast<SQLSMALLINT>(utf8.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    };
    // SQLite's driver ignores the statement time-out and waits on a locked file as long as its own busy time-out
    // lasts (100 seconds unless the connect string says otherwise), and logging on waits so too. Where the operator
    // has not set that, the statement time-out becomes its busy time-out; the rest of the string stays as written.
    // A string that names the driver has it from the first log-on; one that reaches SQLite otherwise is logged on
    // again.
    const std::string utf8 = gbkToUtf8(connectString);
    const bool busyTimeoutOpen = options.statementTimeout.count() > 0 && !hasKey(utf8, "timeout");
    const bool namedSqlite = busyTimeoutOpen && namesSqliteDriver(utf8);
    SQLRETURN result = logOn(namedSqlite ? withBusyTimeout(utf8, options.statementTimeout) : utf8);
    sqlite = SQL_SUCCEEDED(result) && isSqliteDriver(made);
    if (sqlite && busyTimeoutOpen && !namedSqlite) {
        SQLDisconnect(made);
        result = logOn(withBusyTimeout(utf8, options.statementTimeout));
    }
    if (!SQL_SUCCEEDED(result)) {
        const Diagnostics diagnostics = diagnosticsOf(SQL_HANDLE_DBC, made);
        throw DatabaseError{Failure::connection, diagnostics.sqlState,
                            withoutSecrets(diagnostics.message, connectString)};
    }
    if (options.statementTimeout.count() > 0 && !sqlite && isPostgresServer(made))
        holdServerStatementTimeout(made, options.statementTimeout);
    if (!options.autoCommit) {
        const SQLRETURN set = SQLSetConnectAttr(made, SQL_ATTR_AUTOCOMMIT, integerAttribute(SQL_AUTOCOMMIT_OFF), 0);
        if (!SQL_SUCCEEDED(set)) {
            const Diagnostics diagnostics = diagnosticsOf(SQL_HANDLE_DBC, made);
            throw DatabaseError{Failure::connection, diagnostics.sqlState, diagnostics.message};
        }
    }
    connection = owned.release();
}

Connection::~Connection() {
    SQLEndTran(SQL_HANDLE_DBC, connection, SQL_ROLLBACK);
    SQLDisconnect(connection);
    SQLFreeHandle(SQL_HANDLE_DBC, connection);
}

void Connection::commit() {
    endTransaction(true);
}

void Connection::rollback() {
    endTransaction(false);
}

void Connection::endTransaction(bool commit) {
    if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, connection, commit ? SQL_COMMIT : SQL_ROLLBACK)))
        return;
    const Diagnostics diagnostics = diagnosticsOf(SQL_HANDLE_DBC, connection);
    throw DatabaseError{judge(diagnostics), diagnostics.sqlState, diagnostics.message, commit ? "COMMIT" : "ROLLBACK"};
}

Failure Connection::judge(const Diagnostics& diagnostics) {
    Failure failure = classify(diagnostics, sqlite);
    if (failure != Failure::value && isDead(connection))
        failure = Failure::connection;
    if (failure == Failure::connection)
        lost = true;
    return failure;
}

void Connection::run(std::string_view statement) {
    Statement{*this, statement}.execute();
}

bool Connection::isLost() const {
    return lost || isDead(connection);
}

} // namespace platform::odbc
