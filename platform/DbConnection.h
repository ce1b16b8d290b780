#pragma once

#include "platform/DatabaseError.h"

#include <chrono>
#include <string_view>

namespace platform::odbc {

struct Diagnostics;

// One ODBC connection, logged on for as long as the object lives. Used by one thread at a time. Every failure
// throws `DatabaseError`; one that shows the connection to be lost also marks it so (`isLost`).
class Connection {
public:
    struct Options {
        std::chrono::seconds logOnTimeout{5};
        std::chrono::seconds statementTimeout{15}; // for each statement; 0 waits for ever
        bool autoCommit = true;
    };

    // `connectString` is GBK and reaches the driver as the operator wrote it, in UTF-8. It never goes into an
    // error's text.
    Connection(std::string_view connectString, const Options& options);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void commit();
    void rollback();

    // Runs a statement that takes no values, such as a table's creation.
    void run(std::string_view statement);

    // True once a failure has shown that the server is gone; the connection is of no further use.
    bool isLost() const;

    // For the statements of this connection.
    void* handle() const { return connection; }
    std::chrono::seconds statementTimeout() const { return timeout; }
    bool isSqlite() const { return sqlite; }

    // What a failure of the connection or one of its statements is; one that shows the server gone marks the
    // connection lost.
    Failure judge(const Diagnostics& diagnostics);

private:
    void endTransaction(bool commit);

    void* connection = nullptr;
    std::chrono::seconds timeout;
    bool sqlite = false;
    bool lost = false;
};

} // namespace platform::odbc
