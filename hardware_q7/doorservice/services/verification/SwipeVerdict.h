#pragma once

#include "hardware_q7/doorservice/services/settings/ServiceSettings.h"
#include "hardware_q7/doorservice/services/verification/SwipeState.h"

#include <string>
#include <string_view>

namespace Q7 {

// The chain's verdict on a swipe that the processing mode hands to it: the lists, then, unless the swipe is exempt,
// the time windows, the count limits and the way out for holders let in by hand. Fills `passed`, `soundFile`,
// `swipeDirection` and the record's `verdictText`, and acts on nothing. Any thread may judge, beside others.
void judgeSwipe(SwipeState& swipe, const ServiceSettings& settings);

// The steps of the chain that the local reader's verification shares.

// Appends a verdict word and its ";".
void addVerdictWord(PassRecord& record, std::string_view word);

// The verdict so far: whether the holder may pass, the wave to play, and the word that says why.
void setVerdict(SwipeState& swipe, bool passed, const std::string& wave, std::string_view word);

// Only while the holder may pass, and for the directions of `[common] timezone-verify`: the ID-card time windows.
void checkTimeWindow(SwipeState& swipe, const ServiceSettings& settings);

// Whatever the verdict so far: a holder whom a guard let in by hand is let out, with the normal wave. Needs
// `swipeDirection`.
void letOutManualEntry(SwipeState& swipe, const ServiceSettings& settings);

// "无" for a record that no step has given a word.
void closeVerdict(PassRecord& record);

} // namespace Q7
