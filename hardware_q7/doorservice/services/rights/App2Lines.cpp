#include "hardware_q7/doorservice/services/rights/App2Lines.h"

#include "hardware_q7/protocol/RightSyncLine.h"
#include "platform/Text.h"

#include <algorithm>
#include <iterator>

namespace Q7 {
namespace {

std::string app2Line(RightOperation operation, const std::string& card) {
    return platform::formatText(
        "【序号=%d;卡号=%s;生效时间=2000-01-01 00:00:00;失效时间=2099-12-31 23:59:59;时段=0;读头=255;"
        "次数余额=65535;位置=未知;类型=0;反潜回=0;包裹=0;欠费=0;用户标志1=0;用户标志2=0;"
        "用户标志3=0;】\n",
        static_cast<int>(operation), card.c_str());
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
