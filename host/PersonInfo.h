#pragma once

#include "platform/Text.h"

#include <array>
#include <string>

namespace host {

// The host's person record of an ID card: ten GBK texts, each ended by a zero byte within its width. The host's own
// code fills the same record, so the order and the widths are fixed.
struct PERSONINFOA {
    std::array<char, 32> name;
    std::array<char, 4> sex;
    std::array<char, 20> nation;
    std::array<char, 12> birth; // YYYYMMDD
    std::array<char, 72> address;
    std::array<char, 20> idNumber;
    std::array<char, 32> issuer;
    std::array<char, 12> validFrom;
    std::array<char, 20> validTo;
    std::array<char, 72> extra; // the document's kind, "$" and its extra text
};
static_assert(sizeof(PERSONINFOA) == 296);

// A field's text, up to its zero byte.
template <std::size_t width>
std::string textOf(const std::array<char, width>& field) {
    return std::string{platform::upToZero(std::string_view{field.data(), field.size()})};
}

// The date of birth as YYYY-MM-DD when it has the card's eight digits, else as it stands.
inline std::string birthDateOf(const PERSONINFOA& person) {
    constexpr std::size_t compactDateSize = 8;
    std::string date = textOf(person.birth);
    if (date.size() == compactDateSize)
        date = date.substr(0, 4) + '-' + date.substr(4, 2) + '-' + date.substr(6, 2);
    return date;
}

} // namespace host
