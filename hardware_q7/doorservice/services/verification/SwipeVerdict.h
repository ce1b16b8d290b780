#pragma once

#include "hardware_q7/doorservice/services/settings/ServiceSettings.h"
#include "hardware_q7/doorservice/services/verification/SwipeState.h"

namespace Q7 {

// The chain's verdict on a swipe that the processing mode hands to it: the lists, then, unless the swipe is exempt,
// the time windows, the count limits and the way out for holders let in by hand. Fills `passed`, `soundFile`,
// `swipeDirection` and the record's `verdictText`, and acts on nothing. Any thread may judge, beside others.
void judgeSwipe(SwipeState& swipe, const ServiceSettings& settings);

} // namespace Q7
