#pragma once

#include <string>
#include <variant>

namespace platform::odbc {

struct Timestamp {
    int year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0; // whole seconds: the databases get no fraction
};

// Bytes as they are, for a binary column; empty binds a value of length 0, not NULL.
struct LongBinary {
    std::string bytes;
};

// A value bound to one variable of a statement. A text is GBK and reaches the database as UTF-8.
using Value = std::variant<std::string, int, Timestamp, LongBinary>;

} // namespace platform::odbc
