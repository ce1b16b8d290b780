#pragma once

#include "hardware_q7/protocol/Bytes.h"
#include "hardware_q7/protocol/IdCardBlock.h"
#include "host/PersonInfo.h"

#include <string>

// The text that an ID-card reader gives for a card: 256 bytes of UCS-2, little-endian, the card's fields at fixed
// offsets and padded with blanks. Three kinds of document share it; byte 248 tells them apart.
namespace Q7 {

constexpr std::size_t idCardTextSize = IdCardBlock::textSize;

// Fills all of `person` in GBK from the card's `text` (its first 256 bytes; a shorter text reads as if zero
// bytes followed). `appendedText` becomes `extra` in the older reading, which `[global] 2nd-parse-ver` 0 selects.
// A record without a name or a number is read again, up to four readings in all, the third of them the older
// one; each bad reading is kept under ".\xml\" while `[net] save-bad-package` is set and a package has been
// counted: `block`, when given, is the ID-card block around the text, else the text stands behind 14 zero bytes.
// `attempt` is 0 for every caller. 0 when the record has a name and a number, -1 otherwise.
int Parse2ndMsg(host::PERSONINFOA& person, Bytes text, std::u16string_view appendedText, int attempt, Bytes block = {});

} // namespace Q7
