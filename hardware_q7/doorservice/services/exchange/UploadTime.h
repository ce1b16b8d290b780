#pragma once

#include "hardware_q7/doorservice/services/records/RecordBatch.h"

#include <string>

namespace Q7 {

// Where `[updown] last-upload-log` may stand once the first `acceptedCount` records of the pass are accepted: the
// newest time text among them that lies before the time of every record not accepted yet, or `previous` when none
// lies beyond it. Times compare as texts. A text that could not stand in an ini file as it is never counts.
std::string acceptedUploadTime(const RecordBatch& records, std::size_t acceptedCount, const std::string& previous);

} // namespace Q7
