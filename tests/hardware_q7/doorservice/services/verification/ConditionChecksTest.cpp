#include "hardware_q7/doorservice/services/verification/ConditionChecks.h"

#include "hardware_q7/doorservice/utility/ConnectionPool.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "platform/Clock.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <ctime>

namespace Q7 {
namespace {

using test::DatabaseKind;
using test::TestDatabase;
using test::utf8;
using testing::HasSubstr;
using testing::Not;

// 2024-03-09 00:00:00 at UTC+8.
constexpr platform::Time midnightInChina{std::chrono::seconds{1'709'913'600}};

PassRecord recordOf(const std::string& cardNo) {
    PassRecord record;
    record.cardNo = cardNo;
    return record;
}

constexpr const char* idNumber = "11010519491231002X";

class TimeWindow : public testing::Test {
protected:
    TimeWindow() {
        // The windows keep to UTC+8 whatever the computer's own zone.
        setenv("TZ", "UTC0", 1); // NOLINT(concurrency-mt-unsafe): the test's own process, on its one thread
        tzset();
    }
    ~TimeWindow() override { platform::setClock(std::nullopt); }

    static bool passesAt(const std::string& cardNo, int hour, int minute, int second) {
        platform::setClock(midnightInChina + std::chrono::seconds{hour * 3600 + minute * 60 + second});
        return checkIdCardTimeWindow(recordOf(cardNo));
    }

    test::TestSite site;
};

TEST_F(TimeWindow, AnIdCardPassesWithinEitherWindowAndAWindowMayRunAcrossMidnight) {
    site.write("config.ini", "[common]\nid-effect1=79200\nid-expire1=21600\nid-effect2=36000\nid-expire2=39600\n");
    struct Case {
        const char* cardNo;
        int hour, minute, second;
        bool passes;
    };
    const std::vector<Case> cases{
        {idNumber, 23, 0, 0, true},
        {idNumber, 22, 0, 0, true},
        {idNumber, 21, 59, 59, false},
        {idNumber, 0, 0, 0, true},
        {idNumber, 5, 59, 59, true},
        {idNumber, 6, 0, 0, true},
        {idNumber, 6, 0, 1, false},
        {idNumber, 12, 0, 0, false},
        {idNumber, 10, 30, 0, true},
        {idNumber, 11, 0, 1, false},
        {"11010519491231002", 12, 0, 0, true},    // 17 characters
        {"12345678901234567890", 12, 0, 0, true}, // 20 characters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(passesAt(c.cardNo, c.hour, c.minute, c.second), c.passes)
            << c.cardNo << " at " << c.hour << ":" << c.minute << ":" << c.second;
    }
}

TEST_F(TimeWindow, AWindowThatEndsWhereItStartsIsTheWholeDay) {
    site.write("config.ini", "[common]\nid-effect1=3600\nid-expire1=3600\nid-effect2=50000\nid-expire2=40000\n");
    EXPECT_TRUE(passesAt(idNumber, 12, 0, 0));
    EXPECT_TRUE(passesAt(idNumber, 13, 0, 0));
}

TEST_F(TimeWindow, WithoutSettingsEverySecondOfTheDayPasses) {
    for (const int hour : {0, 12, 23})
        EXPECT_TRUE(passesAt(idNumber, hour, hour == 23 ? 59 : 0, hour == 23 ? 59 : 0)) << hour;
}

// The console shows what goes to the run log.
class Conditions : public testing::Test {
protected:
    Conditions() {
        platform::setClock(test::saturdayMorning); // 2024-03-09 07:05:30
        testing::internal::CaptureStdout();
    }
    ~Conditions() override {
        closePool(-1);
        platform::setClock(std::nullopt);
        serviceDebug = false;
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override { std::cerr << (HasFailure() ? console() : ""); }

    static std::string console() {
        std::string text = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return text;
    }

    void configure(const std::string& connectString, const std::string& more = "") const {
        site.write("config.ini", "[common]\ndb-hang-handler=0\n[db]\ndbstr=" + connectString + "\n" + more);
    }

    test::TestSite site;
};

// The operator's queries, each declaring its values in the order in which they are bound.
const std::string queries =
    "checktotaltimes=SELECT count(*) FROM passes WHERE at >= :since<char[20]> AND dir = :dir<char[4]>\n"
    "checkremaintimes=SELECT x, y FROM figures WHERE since = :since<char[20]> AND kind = :kind<char[4]>\n"
    "checktimes=SELECT count(*) FROM passes WHERE card = :card<char[32]> AND at >= :since<char[20]> AND dir = "
    ":dir<char[4]>\n"
    "manual-in-auto-out=SELECT kind FROM manual WHERE card = :card<char[32]>\n";

class CountQueries : public Conditions, public testing::WithParamInterface<DatabaseKind> {
protected:
    void SetUp() override {
        if (const std::string reason = TestDatabase::missing(GetParam()); !reason.empty())
            GTEST_SKIP() << reason;
        database.emplace(GetParam());
        for (const char* statement : {"CREATE TABLE passes (card varchar(32), at varchar(20), dir varchar(4))",
                                      "CREATE TABLE figures (since varchar(20), kind varchar(4), x int, y int)",
                                      "CREATE TABLE manual (card varchar(32), kind varchar(4))"})
            database->run(statement);
        configure(database->connectString(), queries);
    }

    void pass(const std::string& card, const std::string& at, const std::string& dir) const {
        database->run("INSERT INTO passes VALUES ('" + card + "', '2024-03-0" + at + "', '" + dir + "')");
    }

    std::optional<TestDatabase> database;
};

TEST_P(CountQueries, EachCountIsOfItsSpanAndKindAndReachingItsLimitRefuses) {
    // Within the last hour, which began at 06:05:30: two entries of A, one of B, one of C at its very first second.
    for (const char* at : {"9 06:10:00", "9 06:30:00", "9 01:00:00", "8 23:00:00"})
        pass("A", at, "1");
    pass("A", "9 07:00:00", "2");
    pass("B", "9 07:01:00", "1");
    pass("C", "9 06:05:30", "1");
    pass("C", "9 06:05:29", "1");

    struct Case {
        const char* kind;
        const char* cardNo;
        int span, countLimit, totalLimit;
        bool holds;
    };
    const std::vector<Case> cases{
        {"1", "A", 3600, 3, 0, true},       {"1", "A", 3600, 2, 0, false},
        {"1", "A", 0, 3, 0, false}, // since midnight
        {"1", "A", 0, 4, 0, true},          {"2", "A", 0, 1, 0, false},
        {"2", "A", 0, 2, 0, true},          {"1", "C", 3600, 1, 0, false},    // to the second
        {"1", "C", 3600, 2, 0, true},       {"1", "nobody", 0, -1, 0, false}, // a negative limit is always reached
        {"1", "A", 3600, 0, 0, true},                                         // no limit, no query
        {"1", "nobody", 3600, 0, 4, false}, {"1", "nobody", 3600, 0, 5, true},
        {"1", "nobody", 0, 0, 6, false},    {"2", "nobody", 0, 0, 2, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkTimesLimit(c.kind, recordOf(c.cardNo), c.span, c.countLimit, c.totalLimit), c.holds)
            << c.kind << " " << c.cardNo << " span " << c.span << " limits " << c.countLimit << ", " << c.totalLimit;
    }
    EXPECT_THAT(console(), Not(HasSubstr(utf8(u8"错误"))));
}

TEST_P(CountQueries, ThePeopleInsideAreThreeTimesTheFirstFigureLessTwiceTheSecond) {
    database->run("INSERT INTO figures VALUES ('2024-03-09 00:00:00', '0', 10, 12)");
    database->run("INSERT INTO figures VALUES ('2024-03-09 06:05:30', '0', 10, 10)");
    // What a query for a direction, or one with the figures' kind as a direction, would wrongly find.
    database->run("INSERT INTO figures VALUES ('2024-03-09 00:00:00', '1', 1000, 0)");
    for (int count = 0; count < 7; ++count)
        pass("Z", "9 07:00:00", "0");
    serviceDebug = true;

    struct Case {
        const char* kind;
        int span, totalLimit;
        bool holds;
    };
    const std::vector<Case> cases{
        {"0", 0, 7, true},                             // 6 inside
        {"0", 0, 6, false},    {"0", 3600, 10, false}, // 10 inside
        {"0", 3600, 11, true}, {"0", 60, 1, true},     // no row: nobody inside
        {"1", 0, 1000, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkTimesLimit(c.kind, recordOf("Z"), c.span, 0, c.totalLimit), c.holds)
            << c.kind << " span " << c.span << " limit " << c.totalLimit;
    }
    const std::string logged = console();
    EXPECT_THAT(logged, HasSubstr(utf8(u8"DEBUG：在内人数6，要求限制在7内")));
    EXPECT_THAT(logged, HasSubstr(utf8(u8"DEBUG：在内人数0，要求限制在1内")));
    EXPECT_EQ(test::countOf(utf8(u8"在内人数"), logged), 5);
}

TEST_P(CountQueries, OnlyAHolderWhoseDoorWasOpenedByHandIsLetOut) {
    database->run("INSERT INTO manual VALUES ('M2', '2')");
    database->run("INSERT INTO manual VALUES ('M0', '0')");
    EXPECT_TRUE(checkManualInAutoOut(recordOf("M2")));
    EXPECT_FALSE(checkManualInAutoOut(recordOf("M0")));
    EXPECT_FALSE(checkManualInAutoOut(recordOf("nobody")));
}

INSTANTIATE_TEST_SUITE_P(Databases, CountQueries, testing::Values(DatabaseKind::sqlite, DatabaseKind::postgres),
                         test::DatabaseName{});

TEST_F(Conditions, WithoutQueriesNothingIsAskedAndEveryoneMayGoOut) {
    configure("Driver=SQLite3;Database=" + (site.path() / "no/where.db").string() + ";");
    EXPECT_TRUE(checkTimesLimit("1", recordOf("A"), 0, 1, 1));
    EXPECT_TRUE(checkTimesLimit("0", recordOf("A"), 0, 1, 1));
    EXPECT_TRUE(checkManualInAutoOut(recordOf("A")));
    EXPECT_THAT(console(), Not(HasSubstr(utf8(u8"错误"))));
}

TEST_F(Conditions, WhenTheDatabaseCannotBeReachedTheCountsHoldAndNobodyIsLetOut) {
    configure("Driver=SQLite3;Database=" + (site.path() / "no/where.db").string() + ";", queries);
    EXPECT_TRUE(checkTimesLimit("1", recordOf("A"), 0, 1, 1));
    EXPECT_TRUE(checkTimesLimit("0", recordOf("A"), 0, 0, 1));
    EXPECT_FALSE(checkManualInAutoOut(recordOf("A")));
    EXPECT_EQ(test::countOf(utf8(u8"错误：获取数据库连接失败！"), console()), 4);
}

TEST_F(Conditions, AQueryThatFailsCountsNothing) {
    const TestDatabase database{DatabaseKind::sqlite};
    database.run("CREATE TABLE other (a int)");
    configure(database.connectString(), queries);
    EXPECT_TRUE(checkTimesLimit("1", recordOf("A"), 0, 1, 1));
    EXPECT_FALSE(checkManualInAutoOut(recordOf("A")));
    const std::string logged = console();
    EXPECT_EQ(test::countOf(utf8(u8"错误：Exception Handled at "), logged), 3);
    EXPECT_THAT(logged, HasSubstr("SQLTEXT: SELECT kind FROM manual WHERE card = :card<char[32]>"));
}

} // namespace
} // namespace Q7
