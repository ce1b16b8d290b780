#pragma once

#include "hardware_q7/doorservice/services/records/PassRecord.h"

#include <string_view>

// The conditions after the list verdict. The count queries are the operator's SQL on the record database; when it
// cannot be reached, they count nothing, so the holder passes. Any thread may run them, beside each other.
namespace Q7 {

// Whether an ID card (18 characters) may pass at this second of the day, at UTC+8, by the two windows of
// `[common] id-effect1` to `id-expire1` and `id-effect2` to `id-expire2`. Any other number may.
bool checkIdCardTimeWindow(const PassRecord& record);

// Whether no count limit is reached. `kind` "0" asks for the people inside against `totalLimit`; any other kind is
// a direction, counted for all cards against `totalLimit` and for this card against `countLimit`, within the last
// `span` seconds (0: since midnight). A limit of 0 is none.
bool checkTimesLimit(std::string_view kind, const PassRecord& record, int span, int countLimit, int totalLimit);

// Whether the holder was let in by hand, and so may go out: `manual-in-auto-out` gives "2" for the card. Without
// that query, everyone may.
bool checkManualInAutoOut(const PassRecord& record);

} // namespace Q7
