#include "hardware_q7/doorservice/services/rights/SyncBatch.h"

#include "platform/Text.h"

namespace Q7 {

SyncBatch readSyncBatch(std::string_view text, const RightParsing& parsing) {
    SyncBatch batch;
    for (const std::string_view rawLine : platform::split(text, "\n")) {
        const std::string_view line = platform::trimText(rawLine);
        if (line.empty())
            continue;
        if (batch.rights.size() >= maxSyncReplyItems) {
            batch.remainingLines.emplace_back(line);
            continue;
        }
        DeviceRightRecord right;
        std::string sequence;
        if (parseRightText(line, right, parsing.force3byte, &sequence, parsing.scramble).empty()) {
            batch.rejectedLines.emplace_back(line);
            continue;
        }
        batch.batchLines.emplace_back(line);
        batch.rights.push_back({syncOperation(platform::leadingInteger(sequence)), right});
    }
    return batch;
}

std::string remainingText(const SyncBatch& batch) {
    std::string text;
    for (const std::string& line : batch.remainingLines)
        text += line + "\n";
    return text;
}

std::string syncLogText(const SyncBatch& batch) {
    std::string text;
    for (const std::string& line : batch.rejectedLines)
        text += "同步操作失败，数据=" + line + "\n";
    for (const std::string& line : batch.batchLines)
        text += "同步操作成功，数据=" + line + "\n";
    return text;
}

} // namespace Q7
