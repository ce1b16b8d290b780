#pragma once

#include "platform/DbConnection.h"

// The process's database connections, one pool for each database index, made from [db<index>] (else [db]) of the
// service's configuration: `dbstr`, or `dbstr-crypt` descrambled, and `pool-size` (3). A pool makes its
// connections as they are needed, up to its size, logged on with auto-commit off and the time-outs of
// `login-timeout` (5) and `statement-timeout` (15 seconds). Connect strings never reach a log.
//
// Any thread may take a connection and must give it back, on every path, to the pool it came from. One lock guards
// the pools and is never held while a connection logs on, runs a statement, commits or rolls back.
namespace Q7 {

using DbConnection = platform::odbc::Connection;

// A free connection, or a new one while the pool is below its size. When all are in use it waits, without
// spinning, up to ten seconds for one to come back; after that it reports the connections in use, once for the
// process, acts on `[common] db-hang-handler` (0 closes the pool, 1 aborts, 2 terminates) and gives null. Null also
// when no connection can be made (logged), and at once from `waitsMustEnd` on. A pool that has no connection
// then, or whose `pool-size` is not above 0, is forgotten: the next call makes it from the configuration anew. `file`
// and `line` name the caller in that report.
DbConnection* getConnection(int index, const char* file, int line);

// Commits or rolls back, then frees the connection. One that has been lost, or whose pool was closed meanwhile,
// is logged off and deleted, so that a new one takes its place; a lost one takes the pool's free connections
// along, for they talk to the same server. A failed commit or rollback is thrown after the
// connection is freed. Null is ignored.
void releaseConnection(DbConnection* connection, bool commit, int index);

// Logs off the free connections of the pool and forgets the pool, so that the next `getConnection` makes it anew
// from the configuration as it then stands. It waits up to ten seconds for connections in use; those still out
// then are deleted when they come back, never before. -1 closes the pools 0 to 9.
void closePool(int index);

} // namespace Q7
