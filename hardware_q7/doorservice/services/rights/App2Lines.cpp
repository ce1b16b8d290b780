#include "hardware_q7/doorservice/services/rights/App2Lines.h"

#include "hardware_q7/protocol/RightSyncLine.h"
#include "platform/Text.h"

#include <algorithm>
#include <iterator>

namespace Q7 {
namespace {

// A removed card's line keeps the end of validity that controllers have long been given; an added right lasts.
// Its card is a right line's value (cardNumbersOf).
std::string app2Line(RightOperation operation, const std::string& card) {
    const char* const end = operation == RightOperation::write ? "2099-12-31 23:59:59" : "2020-01-01 00:00:00";
    const RightLineValues values{
        .card = card, .start = "2000-01-01 00:00:00", .end = end, .readers = 255, .count = 65535};
    return rightLineWithValues(operation, values).value_or("");
}

std::string linesFor(RightOperation operation, const std::set<std::string>& cards, const std::set<std::string>& but) {
    std::set<std::string> chosen;
    std::ranges::set_difference(cards, but, std::inserter(chosen, chosen.end()));
    std::string text;
    for (const std::string& card : chosen)
        text += app2Line(operation, card);
    return text;
}

} // namespace

std::set<std::string> cardNumbersOf(std::string_view listText) {
    std::set<std::string> cards;
    for (const std::string_view token : platform::split(listText, "<>, \r\n")) {
        if (platform::leadingInteger(token) > 0 && isRightLineValue(token))
            cards.emplace(token);
    }
    return cards;
}

std::string app2SyncLines(const std::set<std::string>& before, const std::set<std::string>& after) {
    return linesFor(RightOperation::remove, before, after) + linesFor(RightOperation::write, after, before);
}

} // namespace Q7
