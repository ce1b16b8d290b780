#pragma once

#include "hardware_q7/protocol/DeviceRightRecord.h"
#include "hardware_q7/protocol/Request.h"
#include "hardware_q7/protocol/RightSyncLine.h"
#include "host/PowerInfo.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The bodies of the right commands: write (0x12) carries a DeviceRightRecord; delete (0x14) and read (0x34) a
// 16-byte key; the fingerprint commands (0x2A, 0x2C) a 520-byte template block. Clears (0x18, 0x2E) have none.
namespace Q7 {

// What a written right holds beside the host's right: what is known of its holder and card, and the site's keys.
struct RightRecordContext {
    int rightMode = 2;
    std::string name; // the holder's, written in mode 1
    // A barred holder gets only these readers, and none from 9 on.
    std::optional<std::uint8_t> forcedReaders;
    bool lost = false;    // the card is reported lost, and the site marks that
    bool expired = false; // the card is outside its validity, and the site marks that
    int personType = 0;
    // The number of the fingerprint's card, for a right that has no card of its own.
    std::optional<std::uint32_t> fingerCard;
    CardScramble scramble;
};

// An 18- or 20-character card by its two halves, any other as `number` alone.
CardWords rightCardWords(std::string_view fullCard, std::uint32_t number);

DeviceRightRecord rightRecordOf(const host::PowerInfo& right, const RightRecordContext& context);

// The add line that gives a controller the same right: the same readers and the same lost and expired marks.
RightLineValues rightLineValuesOf(const host::PowerInfo& right, const RightRecordContext& context);

// Delete: the card words as they are, never scrambled, and the readers 1 to 32.
std::array<std::uint8_t, rightKeyBodyLength> deleteRightBody(CardWords card, std::uint64_t readers);

// Read the right of a card (`index` -1) or the one at a position of the controller's store.
std::array<std::uint8_t, rightKeyBodyLength> readRightBody(int index, CardWords card);

constexpr std::size_t fingerTemplateSize = 498;

// None unless the template is 996 hexadecimal digits.
std::optional<std::array<std::uint8_t, longBodyLength>> fingerBody(std::uint32_t fingerId,
                                                                   std::string_view templateHex);

// Fills `right` from the body of an answer to a read: the position word, then the record. A body of fewer than 32
// bytes has no readers from 9 on and no high byte of the time-zone number. In mode 1 the times stay as they were.
void readRightAnswer(Bytes body, int index, int rightMode, host::PowerInfo& right);

} // namespace Q7
