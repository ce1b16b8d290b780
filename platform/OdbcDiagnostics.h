#pragma once

#include "platform/DatabaseError.h"

#include <string>
#include <string_view>

#include <sql.h>

// What the ODBC classes share; not for use outside platform/.
namespace platform::odbc {

// The process's ODBC environment, made on first use.
SQLHENV environment();

struct Diagnostics {
    std::string sqlState;   // of the first record
    SQLINTEGER nativeError; // of the first record
    std::string message;    // GBK, one line for each record
};

Diagnostics diagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle);

// A lost connection shows as SQLSTATE class 08 or, after any other failure, as the driver saying so.
Failure classify(const Diagnostics& diagnostics, bool sqlite);
bool isDead(SQLHDBC connection);

// The message without the values of the connect string's password keys.
std::string withoutSecrets(std::string message, std::string_view connectString);

} // namespace platform::odbc
