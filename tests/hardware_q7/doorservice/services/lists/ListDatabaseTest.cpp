#include "hardware_q7/doorservice/services/lists/ListDatabase.h"

#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "platform/Clock.h"
#include "platform/DbConnection.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::DatabaseKind;
using test::TestDatabase;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Entries valid at the tests' Saturday morning, 2024-03-09 07:05:30, and those that are not.
const std::string validNow = "SELECT card, note, f15, f9, uid FROM list "
                             "WHERE valid_from <= :now<char[20]> AND valid_to >= :now2<char[20]> ORDER BY card";

void fillList(const TestDatabase& database) {
    database.run("CREATE TABLE list (card varchar(32), note varchar(32), f15 varchar(32), f9 varchar(32), "
                 "uid varchar(32), valid_from varchar(20), valid_to varchar(20))");
    database.run("INSERT INTO list VALUES ('1001', 'VIP', 'x15', 'x9', 'u1', '2024-01-01 00:00:00', "
                 "'2024-12-31 23:59:59')");
    database.run("INSERT INTO list VALUES ('1002', NULL, NULL, NULL, NULL, '2024-03-09 07:05:30', "
                 "'2024-03-09 07:05:30')");
    database.run("INSERT INTO list VALUES ('1003', 'late', '', '', '', '2024-03-09 07:05:31', "
                 "'2024-12-31 23:59:59')");
    database.run("INSERT INTO list VALUES ('1004', 'gone', '', '', '', '2024-01-01 00:00:00', "
                 "'2024-03-09 07:05:29')");
    database.run("INSERT INTO list VALUES ('12345678', 'converted', '', '', 'u5', '2024-01-01 00:00:00', "
                 "'2024-12-31 23:59:59')");
}

class ListDatabase : public testing::TestWithParam<DatabaseKind> {
protected:
    void SetUp() override {
        if (const std::string reason = TestDatabase::missing(GetParam()); !reason.empty())
            GTEST_SKIP() << reason;
        database.emplace(GetParam());
        openLogFile("run.log");
        platform::setClock(test::saturdayMorning);
    }
    void TearDown() override {
        platform::setClock(std::nullopt);
        closeLogFile();
    }

    std::string log() const { return site.read("run.log"); }

    const test::TestSite site;
    std::optional<TestDatabase> database;
    ListSet set;
};

TEST_P(ListDatabase, EachRowValidNowGivesItsKeyAndFourFieldsAndTheEntryKeepsItsOthers) {
    fillList(*database);
    setWhiteListFields("1001", {"张三", "old id", "男"});
    const NumberConversion conversion{{8, 1}};
    ASSERT_EQ(loadListFromDb(&conversion, validNow, set, database->connectString(), {}), 0);

    EXPECT_THAT(set, ElementsAre("1001", "1002", "1315027968"));
    const auto entry = whiteListEntry("1001");
    ASSERT_TRUE(entry);
    std::vector<std::string> expected(listFieldCount);
    expected[0] = "张三";
    expected[1] = "u1";
    expected[2] = "男";
    expected[9] = "x9";
    expected[14] = "VIP";
    expected[15] = "x15";
    EXPECT_EQ(*entry, expected);
    EXPECT_EQ(whiteListEntry("1002"), std::vector<std::string>(listFieldCount));
    EXPECT_EQ(getWhiteListField("1315027968", ListField::verdictNote), "converted");
    EXPECT_EQ(getWhiteListField("1315027968", ListField::userId), "u5");
    EXPECT_THAT(log(), Not(HasSubstr("错误")));
}

TEST_P(ListDatabase, AFailureIsLoggedWithoutTheConnectStringAndGivesMinusOne) {
    const std::string password = test::connectValue(database->connectString(), "Pwd");
    set.insert("kept");
    EXPECT_EQ(loadListFromDb(nullptr, validNow, set, database->connectString(), {}), -1);
    EXPECT_THAT(set, ElementsAre("kept"));
    EXPECT_THAT(log(), HasSubstr("错误：Exception Handled at "));
    EXPECT_THAT(log(), HasSubstr("SQLTEXT: " + validNow));
    EXPECT_THAT(log(), Not(HasSubstr(database->connectString())));
    if (!password.empty()) {
        EXPECT_THAT(log(), Not(HasSubstr(password)));
    }
}

TEST_P(ListDatabase, WithoutAQueryOrAConnectStringNothingIsDone) {
    EXPECT_EQ(loadListFromDb(nullptr, "", set, database->connectString(), {}), 0);
    EXPECT_EQ(loadListFromDb(nullptr, validNow, set, "", {}), 0);
    EXPECT_THAT(set, IsEmpty());
    EXPECT_THAT(log(), Not(HasSubstr("错误")));
}

INSTANTIATE_TEST_SUITE_P(Both, ListDatabase, testing::Values(DatabaseKind::sqlite, DatabaseKind::postgres),
                         test::DatabaseName{});

TEST(ListDatabaseConnection, AnAtSignReachesTheDriverAsWritten) {
    const test::TestSite site;
    const std::string connectString = "Driver=SQLite3;Database=" + (site.path() / "lists@site.db").string() + ";";
    platform::odbc::Connection setUp{connectString, {}};
    setUp.run("CREATE TABLE list (card varchar(32), a varchar(8), b varchar(8), c varchar(8), d varchar(8))");
    setUp.run("INSERT INTO list VALUES ('2001', '', '', '', '')");

    ListSet set;
    EXPECT_EQ(loadListFromDb(nullptr, "SELECT * FROM list", set, connectString, {}), 0);
    EXPECT_THAT(set, ElementsAre("2001"));
}

TEST(ListDatabaseConnection, ADatabaseThatCannotBeReachedGivesMinusOne) {
    const test::TestSite site;
    openLogFile("run.log");
    ListSet set;
    EXPECT_EQ(loadListFromDb(nullptr, "SELECT * FROM list", set,
                             "Driver=SQLite3;Database=" + (site.path() / "no/where.db").string() + ";NoCreat=1", {}),
              -1);
    EXPECT_THAT(site.read("run.log"), HasSubstr("错误：Exception Handled at "));
    EXPECT_THAT(site.read("run.log"), Not(HasSubstr("where.db")));
    closeLogFile();
}

} // namespace
} // namespace Q7
