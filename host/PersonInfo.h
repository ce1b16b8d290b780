#pragma once

#include <array>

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

} // namespace host
