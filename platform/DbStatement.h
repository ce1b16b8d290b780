#pragma once

#include "platform/DbValue.h"
#include "platform/SqlText.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::odbc {

class Connection;

// A prepared statement of an operator's SQL, run as often as needed with one value for each bind variable. Lives
// no longer than its connection, on the same thread. Every failure throws `DatabaseError`.
class Statement {
public:
    // The statement is GBK, with bind variables as `SqlText` reads them.
    Statement(Connection& connection, std::string_view statement);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    std::size_t variableCount() const { return sql.variables.size(); }

    // Runs the statement with `values`, one for each variable in order. A result of an earlier run is dropped.
    void execute(std::span<const Value> values = {});

    // The next row of the result; false after the last.
    bool fetch();

    // A column of the current row, counted from 0; nothing for NULL. A text comes back as GBK, where a byte that
    // does not convert becomes "?", and keeps at most `longValueLimit` bytes, as do bytes.
    std::optional<std::string> text(int column);
    std::optional<std::string> bytes(int column);
    std::optional<std::int64_t> integer(int column);

    // Rows changed by the last run, or -1 when the driver does not tell.
    std::int64_t rowCount();

    static constexpr std::size_t longValueLimit = 102'400;

private:
    [[noreturn]] void fail(std::span<const Value> values = {}) const;
    std::optional<std::string> data(int column, short type);

    Connection& connection;
    SqlText sql;
    std::string original;   // GBK, as it was given
    std::string driverText; // the statement in UTF-8
    void* statement = nullptr;
    bool hasResult = false;
};

} // namespace platform::odbc
