#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// Names for the codes on ID cards, in GBK. A code is matched as it stands: case, length and blanks count.
namespace Q7 {

// "未知" for a code that a table lacks.
constexpr std::string_view unknownName = "未知";

struct NameRow {
    std::string_view code;
    std::string_view name;
};

// The ethnic group of a two-digit code of GB 3304, such as "01" "汉".
std::string_view nationalityName(std::string_view code);

// The country's short name for a three-letter code of ISO 3166-1 as it stood in 2000, such as "CHN" "中国".
std::string_view countryName(std::string_view code);

// All rows, in the order of their codes.
std::span<const NameRow> nationalityRows();
std::span<const NameRow> countryRows();

// Whether each code is less than the next, as a lookup by halves needs. Each table asserts it when it compiles.
constexpr bool isSortedAndUnique(std::span<const NameRow> rows) {
    for (std::size_t at = 1; at < rows.size(); ++at) {
        if (!(rows[at - 1].code < rows[at].code))
            return false;
    }
    return true;
}

} // namespace Q7
