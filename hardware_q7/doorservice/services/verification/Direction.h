#pragma once

#include "hardware_q7/doorservice/services/records/PassRecord.h"
#include "hardware_q7/doorservice/services/settings/ServiceSettings.h"

namespace Q7 {

// The directions that `getSwipeDirection` gives.
constexpr int undetermined = 0;
constexpr int entering = 1;
constexpr int leaving = 2;

// 1 in, 2 out, 0 undetermined: the record's direction code, else by the `[common] key-out` or `key-in` text in
// its info.
int getSwipeDirection(const PassRecord& record, const ServiceSettings& settings);

// Whether a direction mask (1 in, 2 out) takes the swipe. A swipe of undetermined direction matches the mask 3
// and no other.
bool matchDirection(const PassRecord& record, int mask, const ServiceSettings& settings);

// `matchDirection` with `[common] server-open` for a holder who may pass, `[common] open-for-fail` for one who
// may not.
bool matchOpenDirection(const PassRecord& record, bool passed, const ServiceSettings& settings);

} // namespace Q7
