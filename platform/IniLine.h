#pragma once

#include <string>
#include <string_view>

// The syntax that the reader and the writer of ini files share.
namespace platform {

struct IniLine {
    enum class Kind { section, entry, other };

    Kind kind = Kind::other;
    std::string name{};       // as foldedName gives it
    std::string_view value{}; // of an entry; points into the line
};

IniLine parseIniLine(std::string_view line);

// The form in which names are compared.
std::string foldedName(std::string_view name);

} // namespace platform
