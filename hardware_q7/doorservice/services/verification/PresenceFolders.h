#pragma once

#include <string_view>

// Who is inside: "stat\manIn-<date>\" holds an empty folder for each card that came in that day and has not gone out.
// A folder is one file-system step, so any thread may note a swipe; of two at once for one card, the last counts.
namespace Q7 {

// 1 in makes the card's folder of today, 2 out removes it when it is empty, 0 only makes today's folder. A card
// number that is no plain name is not noted. Failures are not reported.
void notePresence(std::string_view cardNo, int direction);

} // namespace Q7
