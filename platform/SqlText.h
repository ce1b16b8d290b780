#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::odbc {

// An operator's statement in the form ODBC takes: every bind variable, `:name<type>` or `:1<type>` whatever the
// type, is one `?`. Quoted text, comments and `::` casts are left as they are, and so is a colon that no
// `<type>` follows.
struct SqlText {
    std::string text;                   // GBK, as the statement was
    std::vector<std::string> variables; // each variable as written, in the order of the `?`
};

SqlText toOdbcText(std::string_view statement);

} // namespace platform::odbc
