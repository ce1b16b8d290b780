#include "platform/IniLine.h"

#include "platform/Text.h"

namespace platform {
namespace {

std::string_view unquoted(std::string_view value) {
    const bool isQuoted =
        value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'');
    return isQuoted ? value.substr(1, value.size() - 2) : value;
}

} // namespace

IniLine parseIniLine(std::string_view line) {
    line = trimText(line);
    if (line.starts_with('['))
        return {IniLine::Kind::section, foldedName(split(line.substr(1), "]").front())};
    const std::size_t equals = line.find('=');
    if (line.starts_with(';') || equals == std::string_view::npos)
        return {};
    return {IniLine::Kind::entry, foldedName(line.substr(0, equals)), unquoted(trimText(line.substr(equals + 1)))};
}

std::string foldedName(std::string_view name) {
    return toLowerAscii(trimText(name));
}

} // namespace platform
