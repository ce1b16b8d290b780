#pragma once

#include "hardware_q7/doorservice/services/lists/ListSet.h"
#include "platform/DbConnection.h"

#include <string>

namespace Q7 {

// Runs the list query on a connection of its own, made with `options`, with the local time "%Y-%m-%d %H:%M:%S" bound to
// each of its inputs, and puts the first column of each row into `set` (converted as `loadListFile` does) and columns 2
// to 5 into the entry's fields 14, 15, 9 and 1. 0, also when the query or the connect string is empty; -1 after a
// database error, which is logged. The keys read before the error stay in `set`. Any thread may call it: the fields'
// lock is taken for one entry at a time, and none while the query runs.
int loadListFromDb(const NumberConversion* conversion, const std::string& sql, ListSet& set,
                   const std::string& connectString, const platform::odbc::Connection::Options& options);

} // namespace Q7
