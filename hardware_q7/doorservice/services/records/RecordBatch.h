#pragma once

#include "hardware_q7/doorservice/services/records/PassRecord.h"

#include <vector>

namespace Q7 {

// Records in the order they were saved, handed to a store as one job.
using RecordBatch = std::vector<PassRecord>;

// What a store made of one record.
enum class RecordFate {
    stored,    // kept, or delivered; never sent again
    refused,   // the store rejects its values: sending it again cannot help
    retry,     // the store answered, and failed it or failed as a whole: it may take it later
    unreached, // the store gave no answer in time, or could not be reached: it has not been asked for the others either
};

// One fate for each record of a batch, in its order.
using RecordFates = std::vector<RecordFate>;

} // namespace Q7
