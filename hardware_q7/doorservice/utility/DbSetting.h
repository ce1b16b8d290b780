#pragma once

#include "platform/DbConnection.h"

#include <string>
#include <string_view>

namespace Q7 {

// The key of [db<index>] in the service's configuration, or that of [db] where it is missing there.
int getDbInt(std::string_view key, int index, int fallback);

// The text of the key of [db<index>], or that of [db] where it is empty there; at most 10,239 bytes.
std::string getDbString(std::string_view key, int index);

// The text of `scrambledKey` descrambled when that is set, else the text of `key`; both as `getDbString` reads them.
// For connect strings, whose passwords a site may keep scrambled.
std::string getDbSecretString(std::string_view key, std::string_view scrambledKey, int index);

// The connect string of the database: `dbstr-crypt` descrambled when it is set, else `dbstr`.
std::string getDbConnectString(int index);

// How a connection to the database logs on: within `login-timeout` (5) seconds, with `statement-timeout` (15) seconds
// for each statement, both as `getDbInt` reads them, and with auto-commit.
platform::odbc::Connection::Options getDbConnectionOptions(int index);

} // namespace Q7
