#include "hardware_q7/doorservice/services/records/RecordStores.h"

// Temporary, until the database store is built: it stores nothing.
namespace Q7 {

RecordFates saveRecordsToDb(const RecordBatch& batch) {
    return RecordFates(batch.size(), RecordFate::retry);
}

} // namespace Q7
