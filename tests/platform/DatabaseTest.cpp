/*
 * Checks the ODBC layer from the rewriting of SQL text up to real SQLite and PostgreSQL databases.
 * Statement text with typed variables is turned into question marks, run through Connection and
 * Statement, and failures come back as DatabaseError with a Failure kind that callers can act on.
 * The lock tests follow one pattern: a holder keeps a lock, a second thread waits on it, and the
 * holder lets go before the waiter's result is fetched, so a time-out that does not work fails the
 * test instead of hanging it.
 */
#include "platform/DatabaseError.h"
#include "platform/DbConnection.h"
#include "platform/DbStatement.h"
#include "platform/OdbcDiagnostics.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <future>

#include <netinet/in.h>
#include <sys/socket.h>

namespace platform::odbc {
namespace {

using test::DatabaseKind;
using test::TestDatabase;
using test::utf8;
using testing::HasSubstr;
using testing::Not;

// The variables are expected as written, colon and type included, in the order of their question
// marks.
struct PlaceholderCase {
    const char* statement;
    const char* text;
    std::vector<std::string> variables;
};

TEST(SqlText, EveryBindVariableBecomesAQuestionMarkWhateverItsType) {
    // Variables inside string literals, quoted names and comments stay as they are, and so do the
    // cast x::text and forms that are incomplete: no name, a blank before the type, or no closing
    // bracket. A doubled quote does not end a literal, and an unclosed literal runs to the end of
    // the text. Double-byte characters are stepped over whole, so that a second byte is not taken
    // for a quote or colon.
    const PlaceholderCase cases[] = {
        {"insert into t values(:f1<char[32]>, :2<int>,:t<timestamp>,:p<raw_long>, :b<blob,in>)",
         "insert into t values(?, ?,?,?, ?)",
         {":f1<char[32]>", ":2<int>", ":t<timestamp>", ":p<raw_long>", ":b<blob,in>"}},
        {"select ':a<int>', \":b<int>\", x::text, '张:三' from t where y=:y<char[10]>",
         "select ':a<int>', \":b<int>\", x::text, '张:三' from t where y=?",
         {":y<char[10]>"}},
        {"select 1 -- :c<int>\n, :1<int> /* :d<int> */", "select 1 -- :c<int>\n, ? /* :d<int> */", {":1<int>"}},
        {"select a:b, '10:00', :<int>, :x <int>, :y<int", "select a:b, '10:00', :<int>, :x <int>, :y<int", {}},
        {"select 'it''s :a<int>', :b<int>", "select 'it''s :a<int>', ?", {":b<int>"}},
        {"select 'open :a<int>", "select 'open :a<int>", {}},
        {"insert into t values('珅錦',:n<char[20]>)", "insert into t values('珅錦',?)", {":n<char[20]>"}},
        {"select 'a\x81', :1<int>", "select 'a\x81', ?", {":1<int>"}}, // a lead byte alone takes no quote along
        {"select 1 -- x\x81\n, :1<int>", "select 1 -- x\x81\n, ?", {":1<int>"}},
    };
    for (const auto& [statement, text, variables] : cases) {
        const SqlText sql = toOdbcText(statement);
        EXPECT_EQ(sql.text, text) << statement;
        EXPECT_EQ(sql.variables, variables) << statement;
    }
}

TEST(ConnectString, PasswordsAreMaskedInAMessage) {
    struct Case {
        const char* connectString;
        const char* message;
        const char* masked;
    };
    // Only the value of a Pwd or Password key is masked, in any letter case and without the blanks
    // around it. In braces a semicolon belongs to the value and "}}" stands for one "}", so {x}}y}
    // is the password x}y. An empty password masks nothing, and a "Pwd=" inside another key's
    // braces is not a key.
    const Case cases[] = {
        {"Driver=x;Uid=u;Pwd=hunter2;", "user u, password hunter2 refused", "user u, password *** refused"},
        {"PASSWORD=hunter2", "hunter2 hunter2", "*** ***"},
        {"Server=s; pAsSwOrD = hunter2 ;", "bad hunter2 ", "bad *** "},
        {"Pwd={a;b};Uid=u", "secret a;b of u", "secret *** of u"},
        {"Pwd={x}}y};Server=s", "x}y at s", "*** at s"},
        {"Pwd={亇x};Uid=u", "secret 亇x of u", "secret *** of u"}, // 亇 ends in the byte of "}"
        {"Pwd=;Uid=u", "no password for u", "no password for u"},
        {"Uid=hunter2;Database=pwd", "hunter2 pwd", "hunter2 pwd"},
        {"Server={a;Pwd=b};Uid=u", "b at a;Pwd=b", "b at a;Pwd=b"},
    };
    for (const auto& [connectString, message, masked] : cases)
        EXPECT_EQ(withoutSecrets(message, connectString), masked) << connectString;
}

// Runs each test once per kind of database, on a fresh TestDatabase, and skips it with a reason
// where that kind is not available.
class Database : public testing::TestWithParam<DatabaseKind> {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies may use the optional
        // database without checking it.
        if (const std::string reason = TestDatabase::missing(GetParam()); !reason.empty())
            GTEST_SKIP() << reason;
        database.emplace(GetParam());
    }

    // The options are the log-on time-out, the statement time-out and auto-commit. With
    // auto-commit off, the test has to end its transactions itself.
    Connection connect(bool autoCommit = true) const {
        return Connection{database->connectString(), {std::chrono::seconds{10}, std::chrono::seconds{10}, autoCommit}};
    }

    // Declared before the database, so the site is made first and is still there when the database
    // is destroyed.
    test::TestSite site;
    std::optional<TestDatabase> database;
};

TEST_P(Database, TextGoesInAndComesOutAsUnicode) {
    database->run("CREATE TABLE people (name varchar(20), city varchar(20))");
    Connection connection = connect();
    // The literal has to be converted along with the statement text, the name along with the bound
    // value.
    Statement insert{connection, "INSERT INTO people VALUES (:name<char[20]>, '北京')"};
    const std::vector<Value> values{std::string{"张三"}};
    insert.execute(values);
    // 0xFF starts no character in the program's encoding, so it is stored as a question mark and
    // the insert still goes through.
    const std::vector<Value> unconvertible{std::string{"李\xFF"}};
    insert.execute(unconvertible);

    // Reads with a separate client in UTF-8. A round trip through the same connection would also
    // succeed if the bytes were stored wrongly and turned back the same way.
    EXPECT_EQ(database->clientOutput("SELECT name, city FROM people ORDER BY name"), utf8(u8"张三|北京\n李?|北京\n"));
    Statement select{connection, "SELECT name, city FROM people ORDER BY name"};
    select.execute();
    ASSERT_TRUE(select.fetch());
    EXPECT_EQ(select.text(0), "张三");
    EXPECT_EQ(select.text(1), "北京");
    ASSERT_TRUE(select.fetch());
    EXPECT_EQ(select.text(0), "李?");
    EXPECT_FALSE(select.fetch());
}

TEST_P(Database, EachKindOfValueIsBoundAsItIs) {
    database->run("CREATE TABLE kinds (t varchar(10), i integer, at timestamp, photo " + database->binaryType() +
                  ", empty " + database->binaryType() + ")");
    std::string photo(131'072, '\0');
    // The pattern repeats every 251 bytes, a prime, so pieces of any power-of-two size differ from
    // their neighbours, and a piece lost or swapped on the way shows up.
    for (std::size_t at = 0; at < photo.size(); ++at)
        photo[at] = static_cast<char>(at * 7 % 251);
    Connection connection = connect();
    Statement insert{connection, "INSERT INTO kinds VALUES (:1<char[10]>, :2<int>, :3<timestamp>, :4<raw_long>, "
                                 ":5<blob>)"};
    // The empty text and the empty LongBinary must come back as empty values, not as null.
    const std::vector<Value> values{std::string{}, -42, Timestamp{2026, 3, 5, 14, 7, 9}, LongBinary{photo},
                                    LongBinary{}};
    insert.execute(values);
    EXPECT_EQ(insert.rowCount(), 1);

    Statement select{connection, "SELECT t, i, at, photo, empty FROM kinds"};
    select.execute();
    ASSERT_TRUE(select.fetch());
    EXPECT_EQ(select.text(0), "");
    EXPECT_EQ(select.integer(1), -42);
    // Matches only the start, which leaves room for a fraction of a second after it.
    EXPECT_THAT(select.text(2), testing::Optional(testing::StartsWith("2026-03-05 14:07:09")));
    // Reads keep at most the long-value limit; the database holds all of it.
    EXPECT_EQ(select.bytes(3), photo.substr(0, Statement::longValueLimit));
    EXPECT_EQ(select.bytes(4), "");
    // Asks the database for the length, since the read above may be cut at longValueLimit and
    // would not show a value that was stored short.
    EXPECT_EQ(database->query("SELECT length(photo) FROM kinds"), "131072");
}

TEST_P(Database, ARefusedValueIsToldFromAFailedStatement) {
    database->run("CREATE TABLE strict (name varchar(20) NOT NULL UNIQUE, age integer CHECK (age >= 0))");
    // Auto-commit is off, so the first row and the refused one share a transaction.
    Connection connection = connect(false);
    Statement insert{connection, "INSERT INTO strict VALUES (:name<char[20]>, :age<int>)"};
    const std::vector<Value> first{std::string{"张三"}, 30};
    insert.execute(first);
    const std::vector<Value> negative{std::string{"李四"}, -1};
    try {
        insert.execute(negative);
        FAIL() << "a negative age was taken";
    } catch (const DatabaseError& error) {
        // Failure::value says that this row is at fault, while Failure::statement below says that
        // no row would go in.
        EXPECT_EQ(error.failure(), Failure::value) << error.sqlState() << " " << error.message();
        // The error carries the text as the caller wrote it, with names and types, not the form
        // with question marks.
        EXPECT_EQ(error.sqlText(), "INSERT INTO strict VALUES (:name<char[20]>, :age<int>)");
        EXPECT_EQ(error.variables(), "Variable: :name<char[20]> bound as text, Variable: :age<int> bound as int");
        EXPECT_FALSE(error.message().empty());
    }
    // PostgreSQL refuses every further statement in a failed transaction until it is rolled back.
    // This also undoes the first row.
    connection.rollback();
    EXPECT_FALSE(connection.isLost());

    try {
        // Made inside the try because a driver may report the missing table either when the
        // statement is prepared or when it is executed.
        Statement missing{connection, "INSERT INTO nowhere VALUES (:1<int>)"};
        const std::vector<Value> one{1};
        missing.execute(one);
        FAIL() << "a missing table took a row";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.failure(), Failure::statement) << error.sqlState() << " " << error.message();
        EXPECT_THAT(error.message(), HasSubstr("nowhere"));
        EXPECT_EQ(error.sqlText(), "INSERT INTO nowhere VALUES (:1<int>)");
    }
    connection.rollback();

    // One value for two variables must throw, rather than run with the second one unbound or left
    // over from an earlier execute.
    const std::vector<Value> tooFew{std::string{"王五"}};
    EXPECT_THROW(insert.execute(tooFew), DatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Both, Database, testing::Values(DatabaseKind::sqlite, DatabaseKind::postgres),
                         test::DatabaseName{});

TEST(Sqlite, LoggingOnAndAStatementOnAFileHeldExclusivelyEndWithinTheStatementTimeOut) {
    const test::TestSite site;
    const TestDatabase database{DatabaseKind::sqlite};
    database.run("CREATE TABLE t (a int)");
    Connection holder{database.connectString(), {}};
    // An exclusive SQLite transaction keeps out readers too, so even reading the schema while
    // logging on has to wait.
    holder.run("BEGIN EXCLUSIVE");

    // The clock covers logging on as well. With three waits of one second each, the end should
    // come after about 3 seconds at most, well within the 10 allowed below.
    auto second = std::async(std::launch::async, [&] {
        const auto started = std::chrono::steady_clock::now();
        const auto logOnAndInsert = [&] {
            Connection waiter{database.connectString(), {std::chrono::seconds{5}, std::chrono::seconds{1}, true}};
            waiter.run("INSERT INTO t VALUES (2)");
        };
        EXPECT_THROW(logOnAndInsert(), DatabaseError);
        return std::chrono::steady_clock::now() - started;
    });
    // Logging on, reading the schema and the insert may each wait one time-out.
    const bool ended = second.wait_for(std::chrono::seconds{10}) == std::future_status::ready;
    holder.run("ROLLBACK"); // lets a waiter that outlived its time-out go on
    EXPECT_TRUE(ended) << "it waited on the lock past the statement time-out";
    // The lower bound shows that the waiter did wait for the lock and did not fail at once; it
    // allows 100 ms for timer inaccuracy.
    EXPECT_GE(second.get(), std::chrono::milliseconds{900});
}

TEST(Sqlite, AStatementOnALockedFileEndsWithinItsTimeOut) {
    const test::TestSite site;
    const TestDatabase database{DatabaseKind::sqlite};
    database.run("CREATE TABLE t (a int)");
    // With auto-commit off, the insert below leaves its transaction open and so keeps the write
    // lock until the rollback.
    Connection holder{database.connectString(), {std::chrono::seconds{5}, std::chrono::seconds{30}, false}};
    holder.run("INSERT INTO t VALUES (1)");

    auto second = std::async(std::launch::async, [&] {
        Connection waiter{database.connectString(), {std::chrono::seconds{5}, std::chrono::seconds{1}, true}};
        // Starts after logging on, so only the wait of the insert is measured.
        const auto started = std::chrono::steady_clock::now();
        try {
            // An insert that goes through is not reported here; the row count at the end would
            // then be 1.
            waiter.run("INSERT INTO t VALUES (2)");
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.failure(), Failure::busy) << error.sqlState() << " " << error.message();
        }
        return std::chrono::steady_clock::now() - started;
    });
    const bool ended = second.wait_for(std::chrono::seconds{5}) == std::future_status::ready;
    holder.rollback(); // lets a waiter that outlived its time-out go on
    EXPECT_TRUE(ended) << "the insert waited on the lock past its time-out";
    const auto waited = second.get();
    EXPECT_GE(waited, std::chrono::milliseconds{900});
    // Zero rows means that the holder's row was rolled back and the waiter's never went in.
    EXPECT_EQ(database.query("SELECT count(*) FROM t"), "0");
}

// For behaviour that only a server has, such as lost sessions, passwords and silent peers. It
// skips like the Database fixture.
class Postgres : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string reason = TestDatabase::missing(DatabaseKind::postgres); !reason.empty())
            GTEST_SKIP() << reason;
        database.emplace(DatabaseKind::postgres);
    }

    std::optional<TestDatabase> database;
};

TEST_F(Postgres, ALostConnectionShowsAsLost) {
    Connection connection{database->connectString(), {}};
    Statement pid{connection, "SELECT pg_backend_pid()"};
    pid.execute();
    ASSERT_TRUE(pid.fetch());
    // Has to be read while the session lives, as the backend is then ended from another
    // connection.
    const std::string backend = pid.text(0).value();
    database->run("SELECT pg_terminate_backend(" + backend + ")");

    try {
        connection.run("SELECT 1");
        FAIL() << "a terminated connection ran a statement";
    } catch (const DatabaseError& error) {
        // The kind must be connection, not statement, because only a new connection helps here.
        EXPECT_EQ(error.failure(), Failure::connection) << error.sqlState() << " " << error.message();
    }
    EXPECT_TRUE(connection.isLost());
}

TEST_F(Postgres, TheConnectStringReachesTheDriverAsWritten) {
    const std::string password = "p@ss\\@word";
    // Roles belong to the whole server and not to one database, so the process id keeps test runs
    // at the same time apart, and the role has to be dropped at the end.
    database->run("CREATE ROLE q7_at_" + std::to_string(::getpid()) + " LOGIN PASSWORD '" + password + "'");
    std::string connect =
        replaceAll(database->connectString(), "Uid=q7;", "Uid=q7_at_" + std::to_string(::getpid()) + ";");
    // The password holds @ and a backslash, which would change if any layer on the way treated
    // them as special.
    connect = replaceAll(connect, "Pwd=" + test::connectValue(connect, "Pwd") + ";", "Pwd=" + password + ";");
    EXPECT_NO_THROW(Connection(connect, {}).run("SELECT 1"));

    const std::string wrong = replaceAll(connect, "Pwd=" + password + ";", "Pwd=wrong@secret;");
    try {
        const Connection loggedOn{wrong, {}};
        FAIL() << "a wrong password logged on";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.failure(), Failure::connection);
        // Drivers may quote the connect string in their messages, so the password must be gone
        // from what callers can log.
        EXPECT_THAT(error.message(), Not(HasSubstr("wrong@secret")));
        // No statement was involved yet, so there is no text to report.
        EXPECT_EQ(error.sqlText(), "");
    }
    database->run("DROP ROLE q7_at_" + std::to_string(::getpid()));
}

TEST_F(Postgres, LoggingOnAndStatementsHaveTimeOuts) {
    // A server that takes the connection and never says a word.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections up to the backlog without any accept, so the client gets
    // through and then waits for an answer that does not come.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string silent =
        replaceAll(database->connectString(), "Port=" + test::connectValue(database->connectString(), "Port") + ";",
                   "Port=" + std::to_string(ntohs(address.sin_port)) + ";");

    auto started = std::chrono::steady_clock::now();
    // Without a log-on time-out this would wait for as long as the listener is open.
    EXPECT_THROW(Connection(silent, {std::chrono::seconds{1}, std::chrono::seconds{1}, true}), DatabaseError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{5});
    ::close(listener);

    Connection connection{database->connectString(), {std::chrono::seconds{5}, std::chrono::seconds{1}, true}};
    started = std::chrono::steady_clock::now();
    try {
        // Sleeps for longer than the 5 seconds checked below, so only the one-second time-out can
        // end it in time.
        connection.run("SELECT pg_sleep(10)");
        FAIL() << "the statement outlived its time-out";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.failure(), Failure::busy) << error.sqlState() << " " << error.message();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{5});
}

// What a connection has run before an insert into a table that another connection holds locked.
struct LockedTableCase {
    const char* name;
    bool insertsFirst; // an insert that goes in before the lock
    bool commits;      // and its transaction is committed, else rolled back
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of the struct.
// Without it the parameter would be printed as raw bytes.
void PrintTo(const LockedTableCase& lockedCase, std::ostream* out) {
    *out << lockedCase.name;
}

// Takes WithParamInterface because Postgres already derives from testing::Test, and TestWithParam
// would bring in a second copy of that base.
class PostgresLockedTable : public Postgres, public testing::WithParamInterface<LockedTableCase> {};

// The insert binds text and bytes as the service does. However the connection's earlier transactions ended, the
// insert that waits on the lock ends with the statement time-out.
TEST_P(PostgresLockedTable, AnInsertThatWaitsOnTheLockEndsWithinTheStatementTimeOut) {
    database->run("CREATE TABLE t (name varchar(20), photo bytea)");
    Connection connection{database->connectString(), {std::chrono::seconds{5}, std::chrono::seconds{1}, false}};
    const std::string insertText = "INSERT INTO t VALUES (:name<char[20]>, :photo<raw_long>)";
    const std::vector<Value> row{std::string{"a"}, LongBinary{"\x01\x02"}};
    if (GetParam().insertsFirst) {
        // The temporary statement is gone before its transaction ends, so the later insert has to
        // prepare its own on the same connection.
        Statement{connection, insertText}.execute(row);
        if (GetParam().commits)
            connection.commit();
        else
            connection.rollback();
    }
    Connection holder{database->connectString(), {std::chrono::seconds{5}, std::chrono::seconds{30}, false}};
    // This mode conflicts with every other lock on the table and lasts until the transaction ends,
    // hence the holder without auto-commit.
    holder.run("LOCK TABLE t IN ACCESS EXCLUSIVE MODE");

    // Gives the kind of failure, or nothing if the insert went through. Only this thread uses the
    // connection while it runs.
    auto waiter = std::async(std::launch::async, [&]() -> std::optional<Failure> {
        try {
            Statement{connection, insertText}.execute(row);
            return std::nullopt;
        } catch (const DatabaseError& error) {
            return error.failure();
        }
    });
    const bool ended = waiter.wait_for(std::chrono::seconds{10}) == std::future_status::ready;
    holder.rollback(); // lets an insert that outlived its time-out go on
    EXPECT_TRUE(ended) << "the insert waited on the lock past its time-out";
    // An insert that went in after the rollback would give nothing, which is not equal to busy
    // either.
    EXPECT_EQ(waiter.get(), Failure::busy);
}

// Each name becomes part of the test's name, so it may hold only letters, digits and underscores.
// In the first case commits is not looked at, as there is no earlier insert.
INSTANTIATE_TEST_SUITE_P(Postgres, PostgresLockedTable,
                         testing::Values(LockedTableCase{"OnAFreshConnection", false, false},
                                         LockedTableCase{"AfterACommit", true, true},
                                         LockedTableCase{"AfterARollback", true, false}),
                         [](const auto& named) { return std::string{named.param.name}; });

} // namespace
} // namespace platform::odbc
