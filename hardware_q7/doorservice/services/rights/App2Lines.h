#pragma once

#include <set>
#include <string>
#include <string_view>

// How application 2 turns two versions of a downloaded white list into right-sync lines. Reads and changes
// nothing else.
namespace Q7 {

// The tokens between "<", ">", ",", blanks and line ends whose leading decimal number is above 0, as they stand,
// without those that could not stand in a line as a card number.
std::set<std::string> cardNumbersOf(std::string_view listText);

// A delete line for each card of `before` that `after` lacks, then an add line for each card of `after` that
// `before` lacks, each group in the cards' text order. The rights run from 2000 to the end of 2099.
std::string app2SyncLines(const std::set<std::string>& before, const std::set<std::string>& after);

} // namespace Q7
