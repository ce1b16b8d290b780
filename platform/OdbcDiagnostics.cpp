#include "platform/OdbcDiagnostics.h"

#include "platform/CodePage.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>
#include <vector>

#include <sqlext.h>

namespace platform::odbc {
namespace {

// SQLite's result codes, which its driver passes on with SQLSTATE HY000: a constraint failed, a value had the wrong
// type, a value was too big.
constexpr std::array sqliteValueErrors{SQLINTEGER{18}, SQLINTEGER{19}, SQLINTEGER{20}};
// The file or a table was locked past the busy time-out.
constexpr std::array sqliteBusyErrors{SQLINTEGER{5}, SQLINTEGER{6}};

// A time-out, a cancelled statement (which the driver does at the query time-out), a lock not to be had, a
// serialization failure and a deadlock.
constexpr std::array<std::string_view, 6> busyStates{"HYT00", "HYT01", "57014", "55P03", "40001", "40P01"};

// A braced value, read from just after its "{": it runs to its closing brace, ";" and all; "}}" stands for one brace
// inside it. Gives the value and where the text goes on after the closing brace.
std::pair<std::string, std::size_t> bracedValue(std::string_view text, std::size_t next) {
    std::string value;
    for (; next < text.size(); ++next) {
        if (text[next] != '}') {
            value += text[next];
        } else if (next + 1 < text.size() && text[next + 1] == '}') {
            value += '}';
            ++next;
        } else {
            return {value, next + 1};
        }
    }
    return {value, next};
}

} // namespace

SQLHENV environment() {
    static const SQLHENV shared = [] {
        SQLHENV handle = SQL_NULL_HENV;
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle)))
            SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return handle;
    }();
    return shared;
}

// Calls itself at most once, for the fallback, which it does not pass on.
// NOLINTNEXTLINE(misc-no-recursion)
Diagnostics diagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle, SQLHDBC fallback) {
    Diagnostics result{"HY000", 0, {}};
    std::string utf8;
    for (SQLSMALLINT record = 1;; ++record) {
        std::array<SQLCHAR, 6> state{};
        std::array<SQLCHAR, 1024> message{};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN read = SQLGetDiagRec(handleType, handle, record, state.data(), &native, message.data(),
                                             static_cast<SQLSMALLINT>(message.size()), &length);
        if (!SQL_SUCCEEDED(read))
            break;
        if (record == 1) {
            result.sqlState = reinterpret_cast<const char*>(state.data());
            result.nativeError = native;
        } else {
            utf8 += '\n';
        }
        utf8 += reinterpret_cast<const char*>(message.data());
    }
    // A driver that has lost its server may tell only the connection why.
    if (utf8.empty() && fallback != SQL_NULL_HDBC && handleType != SQL_HANDLE_DBC)
        return diagnosticsOf(SQL_HANDLE_DBC, fallback);
    result.message = utf8.empty() ? "no diagnostic from the driver" : utf8ToGbk(utf8);
    return result;
}

Failure classify(const Diagnostics& diagnostics, bool sqlite) {
    const std::string_view state = diagnostics.sqlState;
    if (state.starts_with("22") || state.starts_with("23"))
        return Failure::value;
    // 57P01 to 57P03: the server is shutting down, has crashed or is starting; the session has gone with it.
    if (state.starts_with("08") || state.starts_with("57P"))
        return Failure::connection;
    if (std::ranges::find(busyStates, state) != busyStates.end())
        return Failure::busy;
    if (sqlite && state == "HY000") {
        if (std::ranges::find(sqliteValueErrors, diagnostics.nativeError) != sqliteValueErrors.end())
            return Failure::value;
        if (std::ranges::find(sqliteBusyErrors, diagnostics.nativeError) != sqliteBusyErrors.end())
            return Failure::busy;
    }
    return Failure::statement;
}

bool isDead(SQLHDBC connection) {
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN read = SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(read) && dead == SQL_CD_TRUE;
}

std::vector<std::pair<std::string, std::string>> connectPairs(std::string_view connectString) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t at = 0;
    while (at < connectString.size()) {
        const std::size_t equals = connectString.find('=', at);
        const std::size_t end = connectString.find(';', at);
        if (equals == std::string_view::npos || equals > end) {
            at = end == std::string_view::npos ? connectString.size() : end + 1;
            continue;
        }
        std::string key = toLowerAscii(trimText(connectString.substr(at, equals - at)));
        std::string value;
        std::size_t next = equals + 1;
        while (next < connectString.size() && connectString[next] == ' ')
            ++next;
        if (next < connectString.size() && connectString[next] == '{') {
            std::tie(value, next) = bracedValue(connectString, next + 1);
            const std::size_t close = connectString.find(';', next);
            at = close == std::string_view::npos ? connectString.size() : close + 1;
        } else {
            const std::size_t close = end == std::string_view::npos ? connectString.size() : end;
            value = std::string{trimText(connectString.substr(equals + 1, close - equals - 1))};
            at = close + 1;
        }
        pairs.emplace_back(std::move(key), std::move(value));
    }
    return pairs;
}

std::string withoutSecrets(std::string message, std::string_view connectString) {
    // Read as the driver got it: in GBK the second byte of a character may look like the "}" that ends a value.
    for (const auto& [key, utf8Value] : connectPairs(gbkToUtf8(connectString))) {
        if ((key != "pwd" && key != "password") || utf8Value.empty())
            continue;
        const std::string value = utf8ToGbk(utf8Value);
        // Bytes, not characters: masking a little too much does no harm here.
        for (std::size_t at = message.find(value); at != std::string::npos; at = message.find(value, at + 3))
            message.replace(at, value.size(), "***");
    }
    return message;
}

} // namespace platform::odbc
