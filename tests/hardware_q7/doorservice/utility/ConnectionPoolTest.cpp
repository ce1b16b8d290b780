#include "hardware_q7/doorservice/utility/ConnectionPool.h"

#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "platform/DatabaseError.h"
#include "platform/DbStatement.h"
#include "platform/Text.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <future>

#include <sys/resource.h>

namespace Q7 {
namespace {

using test::DatabaseKind;
using test::TestDatabase;
using testing::HasSubstr;
using testing::Not;

std::string backendOf(DbConnection& connection) {
    platform::odbc::Statement select{connection, "SELECT pg_backend_pid()"};
    select.execute();
    select.fetch();
    return select.text(0).value_or("");
}

double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class Pool : public testing::Test {
protected:
    Pool() { testing::internal::CaptureStdout(); }
    ~Pool() override {
        closePool(-1);
        clearStopAsked();
        testing::internal::GetCapturedStdout();
    }

    // A failure that is reported while the console is captured would not be seen.
    void TearDown() override { std::cerr << (HasFailure() ? console() : ""); }

    void configure(const std::string& connectString, int size, const std::string& more = "") {
        site.write("config.ini", "[common]\ndb-hang-handler=0\n[db]\ndbstr=" + connectString +
                                     ";Pwd=secret-word\npool-size=" + std::to_string(size) + "\n" + more);
    }

    static std::string console() {
        std::string text = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return text;
    }

    test::TestSite site;
};

TEST_F(Pool, AConnectionGoesToTheNextTakerWhenItComesBack) {
    TestDatabase database{DatabaseKind::sqlite};
    configure(database.connectString(), 2);
    DbConnection* first = getConnection(0, "a.cpp", 1);
    DbConnection* second = getConnection(0, "a.cpp", 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);

    auto waiter = std::async(std::launch::async, [] { return getConnection(0, "b.cpp", 3); });
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds{100}), std::future_status::timeout);
    releaseConnection(first, true, 0);
    EXPECT_EQ(waiter.get(), first);
    releaseConnection(first, false, 0);
    releaseConnection(second, true, 0);
    releaseConnection(nullptr, true, 0);
}

TEST_F(Pool, AFullPoolWaitsTenSecondsAsleepThenReportsOnceAndStartsAfresh) {
    TestDatabase database{DatabaseKind::sqlite};
    configure(database.connectString(), 1);
    DbConnection* held = getConnection(0, "holder.cpp", 7);
    ASSERT_NE(held, nullptr);

    const auto hang = [] {
        const auto started = std::chrono::steady_clock::now();
        const double cpu = threadCpuSeconds();
        DbConnection* got = getConnection(0, "waiter.cpp", 9);
        return std::tuple{got, std::chrono::steady_clock::now() - started, threadCpuSeconds() - cpu};
    };
    const auto [got, waited, cpu] = std::async(std::launch::async, hang).get();
    EXPECT_EQ(got, nullptr);
    EXPECT_GE(waited, std::chrono::seconds{10});
    EXPECT_LT(waited, std::chrono::seconds{12});
    EXPECT_LT(cpu, 0.5);
    const std::string report = console();
    EXPECT_THAT(report, HasSubstr(test::utf8(u8"可能有连接未释放！handler=0")));
    EXPECT_THAT(report, HasSubstr("db=0, conn="));
    EXPECT_THAT(report, HasSubstr(", file=holder.cpp, line=7"));

    // The hang closed the pool: a fresh one serves, and the connection still out keeps working until it is back.
    DbConnection* fresh = getConnection(0, "fresh.cpp", 11);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NO_THROW(held->run("SELECT 1"));
    releaseConnection(held, true, 0);

    EXPECT_EQ(std::get<0>(std::async(std::launch::async, hang).get()), nullptr);
    EXPECT_THAT(console(), Not(HasSubstr(test::utf8(u8"可能有连接未释放"))));
    releaseConnection(fresh, true, 0);
}

TEST_F(Pool, AStopEndsEveryWaitAtOnceAndClosingFreesNoConnectionInUse) {
    TestDatabase database{DatabaseKind::sqlite};
    configure(database.connectString(), 1);
    DbConnection* held = getConnection(0, "holder.cpp", 1);
    ASSERT_NE(held, nullptr);
    auto waiter = std::async(std::launch::async, [] { return getConnection(0, "waiter.cpp", 2); });

    const auto started = std::chrono::steady_clock::now();
    markStopAsked();
    EXPECT_EQ(waiter.get(), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{4});
    EXPECT_EQ(getConnection(0, "late.cpp", 3), nullptr);

    closePool(0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{4});
    EXPECT_NO_THROW(held->run("SELECT 1"));
    releaseConnection(held, true, 0);
}

TEST_F(Pool, ClosingWaitsForTheConnectionsInUse) {
    TestDatabase database{DatabaseKind::sqlite};
    configure(database.connectString(), 1);
    DbConnection* held = getConnection(3, "holder.cpp", 1);
    ASSERT_NE(held, nullptr);
    auto closing = std::async(std::launch::async, [] { closePool(-1); });
    EXPECT_EQ(closing.wait_for(std::chrono::milliseconds{100}), std::future_status::timeout);
    releaseConnection(held, true, 3);
    closing.get();
}

TEST_F(Pool, AConnectionThatCannotBeMadeIsTriedAgainAndItsSecretIsNotLogged) {
    const std::string file = (site.path() / "later" / "records.db").string();
    configure("Driver=SQLite3;Database=" + file + ";NoCreat=1", 1);
    EXPECT_EQ(getConnection(0, "a.cpp", 1), nullptr);
    const std::string log = console();
    EXPECT_THAT(log, HasSubstr(test::utf8(u8"错误：Exception Handled at")));
    EXPECT_THAT(log, Not(HasSubstr("secret-word")));
    EXPECT_THAT(log, Not(HasSubstr("later")));

    // Nothing of the failed pool is kept: the next call reads the configuration as it now stands.
    configure("Driver=SQLite3;Database=" + file, 1);
    std::filesystem::create_directory(site.path() / "later");
    DbConnection* made = getConnection(0, "a.cpp", 2);
    ASSERT_NE(made, nullptr);
    releaseConnection(made, true, 0);
}

TEST_F(Pool, APoolOfNoSizeIsMadeAgainOnceItHasASize) {
    TestDatabase database{DatabaseKind::sqlite};
    configure(database.connectString(), 0);
    EXPECT_EQ(getConnection(0, "a.cpp", 1), nullptr);
    configure(database.connectString(), 1);
    DbConnection* made = getConnection(0, "a.cpp", 2);
    ASSERT_NE(made, nullptr);
    releaseConnection(made, true, 0);
}

TEST_F(Pool, ALostConnectionIsReplaced) {
    if (const std::string reason = TestDatabase::missing(DatabaseKind::postgres); !reason.empty())
        GTEST_SKIP() << reason;
    TestDatabase database{DatabaseKind::postgres};
    site.write("config.ini", "[db]\ndbstr=" + database.connectString() + "\npool-size=1\n");
    DbConnection* connection = getConnection(0, "a.cpp", 1);
    ASSERT_NE(connection, nullptr);
    const std::string before = backendOf(*connection);
    releaseConnection(connection, true, 0);

    // As a restart of the server would do.
    database.run("SELECT pg_terminate_backend(" + before + ")");
    connection = getConnection(0, "a.cpp", 2);
    ASSERT_NE(connection, nullptr);
    EXPECT_THROW(connection->run("SELECT 1"), platform::odbc::DatabaseError);
    releaseConnection(connection, false, 0);

    connection = getConnection(0, "a.cpp", 3);
    ASSERT_NE(connection, nullptr);
    EXPECT_NE(backendOf(*connection), before);
    releaseConnection(connection, true, 0);
}

TEST_F(Pool, ARestartedServerCostsOneStatementNotOneForEachIdleConnection) {
    if (const std::string reason = TestDatabase::missing(DatabaseKind::postgres); !reason.empty())
        GTEST_SKIP() << reason;
    TestDatabase database{DatabaseKind::postgres};
    site.write("config.ini", "[db]\ndbstr=" + database.connectString() + "\npool-size=3\n");
    std::vector<DbConnection*> taken;
    for (int each = 0; each < 3; ++each)
        taken.push_back(getConnection(0, "a.cpp", each));
    ASSERT_THAT(taken, Not(testing::Contains(nullptr)));
    const std::string name = test::connectValue(database.connectString(), "Database");
    for (DbConnection* connection : taken)
        releaseConnection(connection, true, 0);

    // As a restart of the server would do to every connection.
    database.run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name +
                 "' AND pid <> pg_backend_pid()");
    DbConnection* first = getConnection(0, "a.cpp", 4);
    ASSERT_NE(first, nullptr);
    try {
        first->run("SELECT 1");
        ADD_FAILURE() << "a terminated connection ran a statement";
    } catch (const platform::odbc::DatabaseError& error) {
        EXPECT_EQ(error.failure(), platform::odbc::Failure::connection) << error.sqlState() << " " << error.message();
        EXPECT_THAT(error.message(), Not(HasSubstr("no diagnostic from the driver")));
    }
    releaseConnection(first, false, 0);

    taken.clear();
    for (int each = 0; each < 3; ++each) {
        taken.push_back(getConnection(0, "a.cpp", 5 + each));
        ASSERT_NE(taken.back(), nullptr);
        EXPECT_NO_THROW(taken.back()->run("SELECT 1")) << "connection " << each;
    }
    for (DbConnection* connection : taken)
        releaseConnection(connection, true, 0);
}

} // namespace
} // namespace Q7
