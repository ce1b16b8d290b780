#pragma once

#include "hardware_q7/doorservice/services/records/RecordBatch.h"

#include <string>

namespace Q7 {

// The stores of `[common] save-type` 1 and 2. Each says what became of every record; it keeps nothing of a failed
// batch, so that the caller can keep it for sending again.
RecordFates saveRecordsToDb(const RecordBatch& batch);
RecordFates sendRecordsToUrl(const RecordBatch& batch);

// `[common] save-rec-url` of the service's configuration, the template of the URL store: read once for the process,
// so that whoever asks sees what the store uses.
const std::string& recordUrlTemplate();

} // namespace Q7
