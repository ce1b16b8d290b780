#pragma once

#include "platform/DatabaseError.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sql.h>

// What the ODBC classes share; not for use outside platform/.
namespace platform::odbc {

// Owns a statement or connection handle until it is released into the object that it was made for; a connection
// is logged off first.
template <SQLSMALLINT type>
struct HandleFree {
    void operator()(SQLHANDLE handle) const {
        if constexpr (type == SQL_HANDLE_DBC)
            SQLDisconnect(handle);
        SQLFreeHandle(type, handle);
    }
};
template <SQLSMALLINT type>
using OwnedHandle = std::unique_ptr<void, HandleFree<type>>;

// The process's ODBC environment, made on first use.
SQLHENV environment();

struct Diagnostics {
    std::string sqlState;   // of the first record
    SQLINTEGER nativeError; // of the first record
    std::string message;    // GBK, one line for each record
};

// The records of the handle; those of `fallback`, the handle's connection, when the handle has none.
Diagnostics diagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle, SQLHDBC fallback = SQL_NULL_HDBC);

// A lost connection shows as SQLSTATE class 08, as a server that shuts down (57P0x) or, after any other failure, as
// the driver saying so.
Failure classify(const Diagnostics& diagnostics, bool sqlite);
bool isDead(SQLHDBC connection);

// The keys (in lower case) and values of a connect string, a value in braces without them. It looks at bytes, so a
// GBK text is given in UTF-8.
std::vector<std::pair<std::string, std::string>> connectPairs(std::string_view connectString);

// The message without the values of the connect string's password keys.
std::string withoutSecrets(std::string message, std::string_view connectString);

} // namespace platform::odbc
