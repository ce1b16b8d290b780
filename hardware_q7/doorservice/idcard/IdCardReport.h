#pragma once

#include "hardware_q7/protocol/Bytes.h"
#include "host/PersonInfo.h"

#include <string>

// The ID-card block of a report: the reader's head, the card's text and photo, and the controller's report text.
namespace Q7 {

// Fills `person` from the block's card text and, when the record has a name and a number, appends the block's
// extension text to `reportText` (when given), keeps the photo (also at `photoPath`, when given) and, while
// `[data] output-debug-txt-file` is set, writes the record as one line to ".\id.txt". Nothing beyond `block` is
// read, whatever it holds: a block too short for the text and the photo is bad, and the extension text ends at a
// zero byte, after 1,024 bytes or at the block's end. 0 for a good record; -1 leaves the report text, the photo and
// the file as they were.
int handleIdCardReport(Bytes block, host::PERSONINFOA& person, std::string* reportText,
                       const std::string* photoPath = nullptr);

// Gives the host's `parseInfo` and `parse2ndBmp` to this module's parser and decoder, or takes them back.
void serveHostIdCardFunctions();
void withdrawHostIdCardFunctions();

} // namespace Q7
