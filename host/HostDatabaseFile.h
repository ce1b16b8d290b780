#pragma once

#include "platform/DbConnection.h"

#include <functional>

namespace host {

// Runs `work` on the process's connection to data\host.db, whose tables exist, in one transaction with the works of
// other threads that wait at the same moment, and returns once that transaction is committed and synced. False,
// logged, when the database failed; `work` may throw DatabaseError for that, and may run a second time, alone,
// when the shared transaction failed.
bool useHostDatabase(const std::function<void(platform::odbc::Connection&)>& work);

} // namespace host
