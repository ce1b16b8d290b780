#include "platform/SqlText.h"

#include "platform/Text.h"

namespace platform::odbc {
namespace {

bool isNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The end of what starts at `from` and runs up to and with `close`; the whole rest when it never comes. Steps over
// whole GBK characters, whose second byte may look like anything.
std::size_t endOf(std::string_view text, std::size_t from, std::string_view close) {
    for (std::size_t at = from; at < text.size();) {
        if (text.substr(at, close.size()) == close)
            return at + close.size();
        at += characterLength(text, at);
    }
    return text.size();
}

// The length of a bind variable at `at` (a colon, a name and `<...>`), or 0 when none stands there.
std::size_t variableAt(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && isNameByte(text[end]))
        ++end;
    if (end == at + 1 || end >= text.size() || text[end] != '<')
        return 0;
    const std::size_t close = text.find('>', end);
    return close == std::string_view::npos ? 0 : close + 1 - at;
}

} // namespace

SqlText toOdbcText(std::string_view statement) {
    SqlText result;
    std::size_t at = 0;
    const auto copy = [&](std::size_t end) {
        result.text.append(statement.substr(at, end - at));
        at = end;
    };
    while (at < statement.size()) {
        const char c = statement[at];
        const std::string_view rest = statement.substr(at);
        if (c == '\'' || c == '"') {
            copy(endOf(statement, at + 1, std::string_view{&c, 1}));
        } else if (rest.starts_with("--")) {
            copy(endOf(statement, at + 2, "\n"));
        } else if (rest.starts_with("/*")) {
            copy(endOf(statement, at + 2, "*/"));
        } else if (rest.starts_with("::")) {
            copy(at + 2);
        } else if (const std::size_t length = c == ':' ? variableAt(statement, at) : 0; length > 0) {
            result.variables.emplace_back(statement.substr(at, length));
            result.text += '?';
            at += length;
        } else {
            copy(at + characterLength(statement, at));
        }
    }
    return result;
}

} // namespace platform::odbc
