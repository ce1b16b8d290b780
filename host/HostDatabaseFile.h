#pragma once

#include "platform/DbConnection.h"

#include <functional>

namespace host {

// Runs `work` on a fresh connection to data\host.db, whose tables exist, while no other user of this process has
// one. False, logged, when the database failed; `work` may throw DatabaseError for that.
bool useHostDatabase(const std::function<void(platform::odbc::Connection&)>& work);

} // namespace host
