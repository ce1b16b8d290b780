#pragma once

#include <stdexcept>
#include <string>

namespace platform::odbc {

// What failed, by what it means for a caller that stores rows.
enum class Failure {
    value,      // the database refused the row's values (SQLSTATE class 22 or 23): the same row fails again
    statement,  // the statement itself failed (a missing table, a syntax error)
    busy,       // a lock or a time-out held the statement up: it may go through later
    connection, // logging on failed, or the connection was lost
};

// A failure that the driver reported. Texts are GBK.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(Failure failure, std::string sqlState, const std::string& message, std::string sqlText = {},
                  std::string variables = {});

    Failure failure() const { return kind; }
    const std::string& sqlState() const { return state; }
    std::string message() const { return what(); }                // the driver's, one line for each of its records
    const std::string& sqlText() const { return sql; }            // the statement as it was given; empty for a log-on
    const std::string& variables() const { return variableInfo; } // the values bound, by variable

private:
    Failure kind;
    std::string state;
    std::string sql;
    std::string variableInfo;
};

} // namespace platform::odbc
