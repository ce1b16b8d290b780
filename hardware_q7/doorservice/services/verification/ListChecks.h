#pragma once

#include "hardware_q7/doorservice/services/records/PassRecord.h"
#include "hardware_q7/doorservice/utility/DeviceSender.h"

#include <string>

// The list checks of a swipe. Any thread may run them, beside each other; none waits for a list that is loading.
namespace Q7 {

// By the black prefixes of ID numbers, then by the number in the black list. Never by the name.
bool checkBlackList(const PassRecord& record);

// Whether the holder counts as white: the repeat guard, the business serial of application 1, the catch-all
// switches, the number or the name in the white list, ID-number prefixes, the online verification and the entry's
// validity. `answer` is where a forwarded online answer goes: its channel 1 is sent as 2. May fill `remark`.
bool checkWhiteList(const Route& answer, PassRecord& record);

// Copies fields 15, 9 and 1 of the number's list entry into the device block, and gives its verdict note.
std::string fillListFields(PassRecord& record);

// Whether the validity period of the number's list entry holds now. An entry or a time that is missing holds.
bool isEntryValid(const PassRecord& record);

} // namespace Q7
