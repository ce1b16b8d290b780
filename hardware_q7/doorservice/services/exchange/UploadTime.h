#pragma once

#include "hardware_q7/doorservice/services/records/RecordBatch.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Q7 {

// Where `[updown] last-upload-log` may stand as the records of a pass are accepted, front to back: the newest time
// text among the accepted ones that lies before the time of every record not accepted yet, or the previous value
// when none lies beyond it. Times compare as texts. A text that could not stand in an ini file as it is never
// counts. A pass of n records costs O(n log n) however its batches are cut. Holds on to `records`.
class UploadTimes {
public:
    UploadTimes(const RecordBatch& records, std::string previous);

    // After the next `count` records were accepted (fewer when fewer are left).
    const std::string& accept(std::size_t count);

private:
    const RecordBatch& records;
    std::vector<std::string_view> oldestFrom; // the oldest time of the records from each position on
    std::set<std::string_view> acceptedTimes; // those that may count
    std::size_t acceptedCount = 0;
    std::string newest;
};

} // namespace Q7
