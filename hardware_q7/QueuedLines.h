#pragma once

#include "hardware_q7/protocol/RightSyncLine.h"

#include <string_view>

namespace Q7 {

// Whether one of the right-sync lines in `lines` (file text, one line each) would, once the controller fetches it,
// undo a direct operation on `card` that has just succeeded: for a clear any line does; for a write or a delete a
// line of the same card, or a clear.
bool isUndoneByQueuedLine(std::string_view lines, RightOperation op, std::string_view card);

} // namespace Q7
