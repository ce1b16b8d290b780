#include "hardware_q7/doorservice/idcard/NameTables.h"

#include <algorithm>

namespace Q7 {
namespace {

std::string_view lookUp(std::span<const NameRow> rows, std::string_view code) {
    const auto found = std::ranges::lower_bound(rows, code, {}, &NameRow::code);
    return found != rows.end() && found->code == code ? found->name : unknownName;
}

} // namespace

std::string_view nationalityName(std::string_view code) {
    return lookUp(nationalityRows(), code);
}

std::string_view countryName(std::string_view code) {
    return lookUp(countryRows(), code);
}

} // namespace Q7
