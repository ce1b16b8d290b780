#include "platform/DatabaseError.h"

namespace platform::odbc {

DatabaseError::DatabaseError(Failure failure, std::string sqlState, const std::string& message, std::string sqlText,
                             std::string variables)
    : std::runtime_error{message},
      kind{failure},
      state{std::move(sqlState)},
      sql{std::move(sqlText)},
      variableInfo{std::move(variables)} {}

} // namespace platform::odbc
