#include "hardware_q7/protocol/ControllerRecord.h"

#include "hardware_q7/protocol/CardNumber.h"
#include "hardware_q7/protocol/CodeTables.h"

namespace Q7 {
namespace {

constexpr std::size_t kindAt = 14;     // bits 2 to 7
constexpr std::size_t longCardAt = 15; // bit 0

unsigned kindOf(Bytes record) {
    return ByteReader{record}.u8(kindAt) / 4U;
}

} // namespace

const char* recordKindName(Bytes record) {
    constexpr std::array names{"isNull", "isEvent", "isLog", "isOperLog"};
    const unsigned kind = kindOf(record);
    return kind < names.size() ? names[kind] : "";
}

std::string recordCardText(Bytes record) {
    const CardWords card = readCardWords(record);
    // Here the kind's highest bit does not count.
    if (static_cast<ControllerRecordType>(kindOf(record) & 0x1FU) != ControllerRecordType::swipe)
        return platform::formatText("%d;%d", static_cast<int>(card.high), static_cast<int>(card.low));
    const bool isLongCard = (ByteReader{record}.u8(longCardAt) & 1U) != 0;
    return cardIdText(card, false, isLongCard);
}

} // namespace Q7
