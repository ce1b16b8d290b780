#pragma once

#include "platform/DatabaseError.h"

#include <string>

namespace Q7 {

// The text of a database error for the run log, naming the place in the source that caught it.
std::string databaseErrorText(const platform::odbc::DatabaseError& error, const char* file, int line);

// Logs "错误：" and the text.
void logDatabaseError(const platform::odbc::DatabaseError& error, const char* file, int line);

} // namespace Q7
