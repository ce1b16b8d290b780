#pragma once

namespace Q7 {

// Runs the statements of `create-sqlserver-sql` ([db<appid>], else [db]; split at ";") once on each database of
// the service: the record database of `dbstr`, and the list databases of `whitedb` and `blackdb` where
// `enable-white` and `enable-black` are set. Each "-crypt" key, descrambled, takes the place of its plain one. A
// database named twice gets them once; one whose connect string names "access" gets none. A failure ends that
// database's statements and is logged, for a table that exists already fails too. The connections log on with the
// time-outs of [db<appid>], else [db], as the pool's do. Always 0.
int createDatabaseTables();

} // namespace Q7
