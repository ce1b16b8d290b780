#pragma once

#include "hardware_q7/protocol/RightSyncLine.h"
#include "hardware_q7/protocol/SyncReply.h"

#include <string>
#include <string_view>
#include <vector>

// What one pass over a controller's processing file hands out. Reads and changes nothing else.
namespace Q7 {

struct RightParsing {
    bool force3byte = false;
    CardScramble scramble{};
};

struct SyncBatch {
    std::vector<SyncReplyItem> rights;       // at most maxSyncReplyItems
    std::vector<std::string> batchLines;     // the lines of `rights`, in file order
    std::vector<std::string> remainingLines; // the readable and unread lines behind the batch, in file order
    std::vector<std::string> rejectedLines;  // lines without a card; they do not count towards the batch

    bool isEmpty() const { return rights.empty() && remainingLines.empty() && rejectedLines.empty(); }
};

// `text` has line feeds for line ends. Lines are taken without the blanks at their ends; blank lines are skipped.
// Once the batch is full, the lines behind it are kept unread.
SyncBatch readSyncBatch(std::string_view text, const RightParsing& parsing);

// What the processing file keeps once the controller has stored the batch: the remaining lines, each ended.
std::string remainingText(const SyncBatch& batch);

// The log of a stored batch: a line for each rejected line, then one for each line handed out. Empty when there
// is neither.
std::string syncLogText(const SyncBatch& batch);

} // namespace Q7
