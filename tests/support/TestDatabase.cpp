/*
 * Sets up a database for one test and looks into it over short-lived ODBC connections, so the
 * object itself holds no session or lock between calls. For PostgreSQL, the constructor creates
 * the database through the server's connect string and derives its own from that; the destructor
 * goes back to the server's string to drop it. For SQLite there is only a file path, and the
 * destructor leaves the file to whoever owns the folder.
 */
#include "tests/support/TestDatabase.h"

#include "host/TQEnvironment.h"
#include "platform/DbConnection.h"
#include "platform/DbStatement.h"
#include "platform/Text.h"
#include "tests/support/ChildProcess.h"

#include <atomic>
#include <stdexcept>

#include <unistd.h>

namespace test {
namespace {

// The process id keeps test programs that run side by side apart, the counter the databases within
// one, as in q7test_4711_0. Lower case and underscores let the name stand unquoted in SQL.
std::string uniqueName() {
    static std::atomic<int> counter{0};
    return "q7test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

// PostgreSQL refuses CREATE DATABASE and DROP DATABASE inside a transaction, so these connections
// need auto-commit.
platform::odbc::Connection::Options autoCommit() {
    return {std::chrono::seconds{10}, std::chrono::seconds{30}, true};
}

} // namespace

std::string nameOf(DatabaseKind kind) {
    return kind == DatabaseKind::sqlite ? "SQLite" : "PostgreSQL";
}

// Under the host's lock, as a service that fails to start sets a variable from a thread of its own.
std::string postgresServer() {
    return host::TQEnvironment::GetEnvVariable("Q7_TEST_POSTGRES").value_or("");
}

std::string connectValue(std::string_view connectString, std::string_view key) {
    for (const std::string_view pair : platform::split(connectString, ";")) {
        // Only the first equals sign divides, so "Pwd=a=b" gives "a=b". A value cannot contain a
        // semicolon, and an absent key looks the same as an empty value.
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos &&
            platform::toLowerAscii(pair.substr(0, equals)) == platform::toLowerAscii(key))
            return std::string{pair.substr(equals + 1)};
    }
    return {};
}

std::string TestDatabase::missing(DatabaseKind kind) {
    if (kind == DatabaseKind::postgres && postgresServer().empty())
        return "no PostgreSQL server: Q7_TEST_POSTGRES is unset (./test.sh starts one through "
               "scripts/with-postgres.sh)";
    return {};
}

TestDatabase::TestDatabase(DatabaseKind kind) : type{kind}, name{uniqueName()} {
    if (kind == DatabaseKind::sqlite) {
        // The path is made absolute here, so a later change of the working directory or a child
        // process started elsewhere still meets the same file.
        connect = "Driver=SQLite3;Database=" + (std::filesystem::current_path() / (name + ".db")).string() + ";";
        return;
    }
    const std::string server = postgresServer();
    if (server.empty())
        throw std::runtime_error{missing(kind)};
    platform::odbc::Connection{server, autoCommit()}.run("CREATE DATABASE " + name);
    // The server's string must name its database exactly as "Database=postgres;", semicolon
    // included, for the new name to take its place.
    connect = platform::replaceAll(server, "Database=postgres;", "Database=" + name + ";");
}

TestDatabase::~TestDatabase() {
    if (type == DatabaseKind::postgres) {
        try {
            // FORCE ends sessions that are still open, which would otherwise make the drop fail.
            // No exception may leave a destructor, hence the catch.
            platform::odbc::Connection{postgresServer(), autoCommit()}.run("DROP DATABASE " + name + " WITH (FORCE)");
        } catch (const std::exception&) {
            // The server goes with the test run.
        }
    }
}

void TestDatabase::run(std::string_view statement) const {
    platform::odbc::Connection{connect, autoCommit()}.run(statement);
}

std::string TestDatabase::query(std::string_view statement) const {
    platform::odbc::Connection connection{connect, autoCommit()};
    platform::odbc::Statement select{connection, statement};
    select.execute();
    // An aggregate over an empty table still yields a row, so it gives "NULL" and not "no row".
    if (!select.fetch())
        return "no row";
    return select.text(0).value_or("NULL");
}

std::string TestDatabase::clientOutput(std::string_view query) const {
    std::vector<std::string> words;
    if (type == DatabaseKind::sqlite) {
        words = {"/usr/bin/sqlite3", connectValue(connect, "Database"), std::string{query}};
    } else {
        // `env` hands psql the password, so that it does not prompt. Without headers and alignment
        // psql prints columns as a|b, just as sqlite3 does by default.
        words = {"/usr/bin/env",
                 "PGPASSWORD=" + connectValue(connect, "Pwd"),
                 "PGCLIENTENCODING=UTF8",
                 "/usr/bin/psql",
                 "--no-psqlrc",
                 "--tuples-only",
                 "--no-align",
                 "--host=" + connectValue(connect, "Server"),
                 "--port=" + connectValue(connect, "Port"),
                 "--username=" + connectValue(connect, "Uid"),
                 "--dbname=" + connectValue(connect, "Database"),
                 "--command=" + std::string{query}};
    }
    return ChildProcess{words}.wait().output;
}

} // namespace test
