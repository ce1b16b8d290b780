#include "hardware_q7/doorservice/services/verification/OnlineVerification.h"
#include "platform/Text.h"

#include <algorithm>

namespace Q7 {
namespace {

// The items of the success flag between `separators`; an empty item is no item, for it would match every answer.
std::vector<std::string_view> flagItems(std::string_view separators) {
    std::vector<std::string_view> items = platform::split(onlineSuccessFlag(), separators);
    std::erase_if(items, [](std::string_view item) { return item.empty(); });
    return items;
}

// `postForm` ends every line of an answer, the last one too.
std::string_view withoutFinalLineEnd(std::string_view answer) {
    if (answer.ends_with('\n'))
        answer.remove_suffix(1);
    if (answer.ends_with('\r'))
        answer.remove_suffix(1);
    return answer;
}

} // namespace

bool matchOnlineFlagExact(std::string_view answer) {
    const std::vector<std::string_view> items = flagItems(";");
    return std::ranges::find(items, withoutFinalLineEnd(answer)) != items.end();
}

bool matchOnlineFlagContains(std::string_view answer) {
    return std::ranges::any_of(flagItems("|"),
                               [&](std::string_view item) { return platform::containsText(answer, item); });
}

} // namespace Q7
