#include "hardware_q7/QueuedLines.h"

#include "platform/Text.h"

#include <string>

namespace Q7 {

// Every line holds its operation and its card at fixed places, "【序号=N;卡号=CARD;", so a search finds them.
bool isUndoneByQueuedLine(std::string_view lines, RightOperation op, std::string_view card) {
    if (op == RightOperation::clearAll)
        return !platform::trimText(lines).empty();
    return platform::containsText(lines, "【序号=4;") ||
           (!card.empty() && platform::containsText(lines, "卡号=" + std::string{card} + ";"));
}

} // namespace Q7
