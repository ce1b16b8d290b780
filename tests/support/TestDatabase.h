#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test {

enum class DatabaseKind { sqlite, postgres };

// "SQLite" or "PostgreSQL", for test names.
std::string nameOf(DatabaseKind kind);

// Names the cases of a test that runs once for each kind.
struct DatabaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        return nameOf(info.param);
    }
};

// A database of its own for one test: a file in the working directory, or a database on the throw-away
// PostgreSQL server, dropped with the object. Connect strings are in UTF-8, which for ASCII is GBK too.
class TestDatabase {
public:
    explicit TestDatabase(DatabaseKind kind);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // Why a test of this kind cannot run here; empty when it can.
    static std::string missing(DatabaseKind kind);

    DatabaseKind kind() const { return type; }
    const std::string& connectString() const { return connect; }

    // Runs statements on a connection of its own with auto-commit, for setting up and looking.
    void run(std::string_view statement) const;
    // The first column of the first row as text, or "NULL".
    std::string query(std::string_view statement) const;

    // What the database's own command-line client prints for the query, standard output alone.
    std::string clientOutput(std::string_view query) const;

    // The text in SQL of a column type for long binary values.
    std::string binaryType() const { return type == DatabaseKind::sqlite ? "blob" : "bytea"; }

private:
    DatabaseKind type;
    std::string name;    // of the file or the database
    std::string connect; // to it
};

// The throw-away server's connect string, or empty when the tests run without one.
std::string postgresServer();

// The value of a key of a connect string, such as "Pwd".
std::string connectValue(std::string_view connectString, std::string_view key);

} // namespace test
