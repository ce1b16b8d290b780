#include "hardware_q7/QueuedLines.h"

#include "platform/Text.h"

namespace Q7 {

bool isUndoneByQueuedLine(std::string_view lines, RightOperation op, std::string_view card) {
    for (const std::string_view piece : platform::split(lines, "\n")) {
        const std::string_view line = platform::trimText(piece);
        if (line.empty())
            continue;
        if (op == RightOperation::clearAll)
            return true;
        DeviceRightRecord ignored;
        std::string sequence;
        const std::string lineCard = parseRightText(line, ignored, false, &sequence, {});
        if (lineCard == card || sequence == std::to_string(static_cast<int>(RightOperation::clearAll)))
            return true;
    }
    return false;
}

} // namespace Q7
