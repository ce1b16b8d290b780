#include "hardware_q7/doorservice/utility/DatabaseErrorText.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"

namespace Q7 {

std::string databaseErrorText(const platform::odbc::DatabaseError& error, const char* file, int line) {
    return "Exception Handled at " + std::string{file} + ":" + std::to_string(line) + "\nMESSAGE: " + error.message() +
           "\nSQLTEXT: " + error.sqlText() + "\nVARINFO: " + error.variables() + "\n";
}

void logDatabaseError(const platform::odbc::DatabaseError& error, const char* file, int line) {
    serviceLog("错误：%s", databaseErrorText(error, file, line).c_str());
}

} // namespace Q7
