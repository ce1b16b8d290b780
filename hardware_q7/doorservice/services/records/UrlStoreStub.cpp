#include "hardware_q7/doorservice/services/records/RecordStores.h"

// Temporary, until the URL store is built: it delivers nothing.
namespace Q7 {

RecordFates sendRecordsToUrl(const RecordBatch& batch) {
    return RecordFates(batch.size(), RecordFate::retry);
}

} // namespace Q7
