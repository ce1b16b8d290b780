#include "hardware_q7/doorservice/idcard/NameTables.h"

#include <map>

namespace Q7 {
namespace {

using NameMap = std::map<std::string_view, std::string_view>;

NameMap mapOf(std::span<const NameRow> rows) {
    NameMap names;
    for (const NameRow& row : rows)
        names.emplace(row.code, row.name);
    return names;
}

std::string_view lookUp(const NameMap& names, std::string_view code) {
    const auto found = names.find(code);
    return found == names.end() ? unknownName : found->second;
}

} // namespace

// Each map is built at its first lookup, once however many threads ask at the same moment, and never changes
// afterwards; the names themselves are constants.
std::string_view nationalityName(std::string_view code) {
    static const NameMap names = mapOf(nationalityRows());
    return lookUp(names, code);
}

std::string_view countryName(std::string_view code) {
    static const NameMap names = mapOf(countryRows());
    return lookUp(names, code);
}

} // namespace Q7
