#include "platform/OdbcDiagnostics.h"

#include "platform/CodePage.h"
#include "platform/Text.h"

#include <array>

#include <sqlext.h>

namespace platform::odbc {
namespace {

// SQLite's result codes, which its driver passes on with SQLSTATE HY000: a constraint failed, a value had the wrong
// type, a value was too big.
constexpr std::array sqliteValueErrors{SQLINTEGER{18}, SQLINTEGER{19}, SQLINTEGER{20}};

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

Diagnostics diagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle) {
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
    result.message = utf8.empty() ? "no diagnostic from the driver" : utf8ToGbk(utf8);
    return result;
}

Failure classify(const Diagnostics& diagnostics, bool sqlite) {
    const std::string_view state = diagnostics.sqlState;
    if (state.starts_with("22") || state.starts_with("23"))
        return Failure::value;
    if (state.starts_with("08"))
        return Failure::connection;
    if (sqlite && state == "HY000") {
        for (const SQLINTEGER code : sqliteValueErrors)
            if (diagnostics.nativeError == code)
                return Failure::value;
    }
    return Failure::statement;
}

bool isDead(SQLHDBC connection) {
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN read = SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(read) && dead == SQL_CD_TRUE;
}

std::string withoutSecrets(std::string message, std::string_view connectString) {
    for (const std::string_view pair : split(connectString, ";")) {
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string key = toLowerAscii(trimText(pair.substr(0, equals)));
        const std::string_view value = pair.substr(equals + 1);
        if (key != "pwd" && key != "password")
            continue;
        // Bytes, not characters: masking a little too much does no harm here.
        for (std::size_t at = value.empty() ? std::string::npos : message.find(value); at != std::string::npos;
             at = message.find(value, at + 3))
            message.replace(at, value.size(), "***");
    }
    return message;
}

} // namespace platform::odbc
