#include "hardware_q7/doorservice/services/records/DatabaseTables.h"
#include "hardware_q7/doorservice/services/records/RecordStores.h"
#include "hardware_q7/doorservice/utility/ConnectionPool.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "platform/DbConnection.h"
#include "platform/Text.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::DatabaseKind;
using test::TestDatabase;
using test::utf8;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// A bitmap of 2 x 2 pixels, 24 bits each.
const std::string tinyBitmap{
    "BM\x46\0\0\0\0\0\0\0\x36\0\0\0"
    "\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0\x13\x0B\0\0\x13\x0B\0\0\0\0\0\0\0\0\0\0"
    "\xFF\0\0\0\xFF\0\0\0"
    "\0\0\xFF\xFF\xFF\xFF\0\0",
    70};

PassRecord recordOf(const std::string& cardNo, const std::string& name) {
    PassRecord record;
    record.passTime = {2026, 3, 5, 14, 7, 9};
    record.cardNo = cardNo;
    record.name = name;
    record.sex = "男";
    record.nation = "汉";
    record.birthday = "19900101";
    record.address = "北京市";
    record.issuer = "公安局";
    record.validFrom = "20200101";
    record.validTo = "20300101";
    record.info = "门1";
    record.verdictText = "正常;";
    record.openKind = "1";
    record.remark = "备注";
    DeviceBlock& device = record.device;
    device.deviceId = "7";
    device.resultCode = "0";
    device.logTime = "2026-03-05 14:07:08";
    device.reader = "2";
    device.door = "1";
    device.direction = "1";
    device.listField15 = "f15";
    device.listField9 = "f9";
    device.cardNoExt = "ext";
    device.listField1 = "f1";
    return record;
}

const std::string columns = "pass_time varchar(32), name varchar(64), sex varchar(8), nation varchar(32), "
                            "birthday varchar(16), address varchar(128), card_no varchar(32), issuer varchar(64), "
                            "valid_from varchar(16), valid_to varchar(16), info varchar(64), verdict varchar(128), "
                            "open_kind varchar(8), result_code varchar(8), direction varchar(8), reader varchar(8), "
                            "door varchar(8), f15 varchar(64), f9 varchar(64), remark varchar(128)";
const std::string insert = "INSERT INTO record VALUES (:t<char[32]>, :1<char[64]>, :2<char[8]>, :3<char[32]>, "
                           ":4<char[16]>, :5<char[128]>, :6<char[32]>, :7<char[64]>, :8<char[16]>, :9<char[16]>, "
                           ":10<char[64]>, :11<char[128]>, :12<char[8]>, :13<char[8]>, :14<char[8]>, :15<char[8]>, "
                           ":16<char[8]>, :17<char[64]>, :18<char[64]>, :19<char[128]>, :photo<raw_long>)";

class DatabaseStore : public testing::TestWithParam<DatabaseKind> {
protected:
    void SetUp() override {
        if (const std::string reason = TestDatabase::missing(GetParam()); !reason.empty())
            GTEST_SKIP() << reason;
        database.emplace(GetParam());
        testing::internal::CaptureStdout();
        captured = true;
    }
    void TearDown() override {
        closePool(-1);
        if (captured)
            std::cerr << (HasFailure() ? console() : "");
    }
    ~DatabaseStore() override {
        if (captured)
            testing::internal::GetCapturedStdout();
    }

    void configure(const std::string& more) const {
        site.write("config.ini", "[mon]\nhandle=1\n[db]\ndbstr=" + database->connectString() +
                                     "\ncreate-sqlserver-sql=CREATE TABLE record (" + columns + ", photo " +
                                     database->binaryType() + ");CREATE TABLE other (a int)\nsqlstr=" + insert + "\n" +
                                     more);
    }

    static std::string console() {
        std::string text = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return text;
    }

    std::string photoOfRow(int row) const {
        return database->query(
            "SELECT " + std::string{GetParam() == DatabaseKind::sqlite ? "hex(photo)" : "upper(encode(photo, 'hex'))"} +
            " FROM record ORDER BY pass_time, name LIMIT 1 OFFSET " + std::to_string(row));
    }

    test::TestSite site;
    std::optional<TestDatabase> database;
    bool captured = false;
};

TEST_P(DatabaseStore, EachRecordIsStoredWithItsValuesInOrderAndItsPhotoAsJpegMadeOnce) {
    configure("");
    ASSERT_EQ(createDatabaseTables(), 0);
    site.write("img/1001.bmp", tinyBitmap);
    site.write("img/1003.jpg", std::string(200'000, 'J'));
    site.write("img/..x.jpg", "not this one");

    RecordBatch batch{recordOf("1001", "张三"), recordOf("1002", "李四"), recordOf("1003", "王五"),
                      recordOf("..\\x", "赵六")};
    EXPECT_THAT(saveRecordsToDb(batch),
                ElementsAre(RecordFate::stored, RecordFate::stored, RecordFate::stored, RecordFate::stored));
    EXPECT_THAT(database->clientOutput("SELECT * FROM record WHERE card_no = '1001'"),
                testing::StartsWith(utf8(u8"2026-03-05 14:07:08|张三|男|汉|19900101|北京市|1001|公安局|20200101|"
                                         u8"20300101|门1|正常;|1|0|1|2|1|f15|f9|备注|")));
    const std::string jpeg = site.read("img/1001.jpg");
    ASSERT_GT(jpeg.size(), 3U);
    EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_THAT(photoOfRow(0), testing::StartsWith("FFD8FF"));
    EXPECT_EQ(photoOfRow(1), "");
    EXPECT_EQ(database->query("SELECT length(photo) FROM record WHERE card_no = '1003'"), "131072");
    EXPECT_EQ(photoOfRow(3), "");
    // The monitor file's folder is made by the first batch, which finds it missing.
    EXPECT_TRUE(std::filesystem::is_directory(site.path() / "tmp"));
    EXPECT_THAT(console(), HasSubstr(utf8(u8"打开消息文件失败")));

    // The JPEG made for the first record serves the card from then on.
    site.write("img/1001.jpg", "JPG");
    const PassRecord later = recordOf("1001", "钱七");
    EXPECT_THAT(saveRecordsToDb({later}), ElementsAre(RecordFate::stored));
    EXPECT_EQ(database->query("SELECT count(*) FROM record"), "5");
    EXPECT_EQ(photoOfRow(4), "4A5047");
    EXPECT_EQ(site.read("msg.txt"), "\t钱七\t男\t汉\t19900101\t北京市\t1001\t公安局\t20200101\t20300101\t门1\t正常;"
                                    "\t1\t0\t1\t2\t1\tf15\tf9\text\t\r\n");
}

TEST_P(DatabaseStore, ARefusedRowStaysOutAndTheOthersAreStored) {
    configure("");
    database->run("CREATE TABLE record (" + columns + ", photo " + database->binaryType() + ", UNIQUE (card_no))");
    const RecordBatch batch{recordOf("1", "a"), recordOf("2", "b"), recordOf("1", "c"), recordOf("3", "d")};
    EXPECT_THAT(saveRecordsToDb(batch),
                ElementsAre(RecordFate::stored, RecordFate::stored, RecordFate::refused, RecordFate::stored));
    EXPECT_EQ(database->clientOutput("SELECT name FROM record ORDER BY name"), "a\nb\nd\n");
    EXPECT_THAT(console(), HasSubstr(utf8(u8"错误：Exception Handled at")));
}

TEST_P(DatabaseStore, ARowRefusedOnlyAtTheCommitStaysOutAndTheOthersAreStored) {
    if (GetParam() == DatabaseKind::sqlite)
        GTEST_SKIP() << "SQLite defers no unique check";
    configure("");
    database->run("CREATE TABLE record (" + columns + ", photo " + database->binaryType() +
                  ", UNIQUE (card_no) DEFERRABLE INITIALLY DEFERRED)");
    const RecordBatch batch{recordOf("1", "a"), recordOf("2", "b"), recordOf("1", "c"), recordOf("3", "d")};
    EXPECT_THAT(saveRecordsToDb(batch),
                ElementsAre(RecordFate::stored, RecordFate::stored, RecordFate::refused, RecordFate::stored));
    EXPECT_EQ(database->clientOutput("SELECT name FROM record ORDER BY name"), "a\nb\nd\n");
}

// A trigger fails the card "bad" for no fault of its values; the others of the batch are stored. Two such rows
// first in a row fail the batch, as a statement that fails for every row does.
TEST_P(DatabaseStore, ARowThatTheDatabaseFailsForAnotherReasonHoldsBackNoOtherOfItsBatch) {
    if (GetParam() == DatabaseKind::sqlite)
        GTEST_SKIP() << "SQLite's triggers fail a row only as a constraint";
    configure("");
    ASSERT_EQ(createDatabaseTables(), 0);
    database->run("CREATE FUNCTION not_now() RETURNS trigger AS 'BEGIN IF NEW.card_no = ''bad'' THEN RAISE "
                  "EXCEPTION ''not now''; END IF; RETURN NEW; END' LANGUAGE plpgsql");
    database->run("CREATE TRIGGER not_now BEFORE INSERT ON record FOR EACH ROW EXECUTE FUNCTION not_now()");
    const std::vector<std::pair<std::vector<std::string>, std::vector<RecordFate>>> cases{
        {{"bad", "1", "2"}, {RecordFate::retry, RecordFate::stored, RecordFate::stored}},
        {{"3", "bad", "4", "bad", "5"},
         {RecordFate::stored, RecordFate::retry, RecordFate::stored, RecordFate::retry, RecordFate::stored}},
        {{"bad", "bad", "6"}, {RecordFate::retry, RecordFate::retry, RecordFate::retry}},
    };
    for (const auto& [cards, fates] : cases) {
        RecordBatch batch;
        for (const std::string& card : cards)
            batch.push_back(recordOf(card, "n"));
        EXPECT_EQ(saveRecordsToDb(batch), fates) << cards.front() << " " << cards.back();
    }
    EXPECT_EQ(database->clientOutput("SELECT card_no FROM record ORDER BY card_no"), "1\n2\n3\n4\n5\n");
}

TEST_P(DatabaseStore, AMissingTableFailsTheBatchAndTheNextOneIsStored) {
    configure("");
    EXPECT_THAT(saveRecordsToDb({recordOf("1", "a"), recordOf("2", "b")}),
                ElementsAre(RecordFate::retry, RecordFate::retry));
    const std::string log = console();
    EXPECT_THAT(log, HasSubstr("MESSAGE: "));
    EXPECT_THAT(log, HasSubstr("SQLTEXT: INSERT INTO record VALUES (:t<char[32]>"));

    createDatabaseTables();
    EXPECT_THAT(saveRecordsToDb({recordOf("1", "a")}), ElementsAre(RecordFate::stored));
    EXPECT_THAT(saveRecordsToDb({}), ElementsAre());
}

INSTANTIATE_TEST_SUITE_P(Both, DatabaseStore, testing::Values(DatabaseKind::sqlite, DatabaseKind::postgres),
                         test::DatabaseName{});

class SqliteStore : public testing::Test {
protected:
    SqliteStore() { testing::internal::CaptureStdout(); }
    ~SqliteStore() override {
        closePool(-1);
        appId = 0;
        const std::string console = testing::internal::GetCapturedStdout();
        std::cerr << (HasFailure() ? console : "");
    }

    test::TestSite site;
    TestDatabase database{DatabaseKind::sqlite};
};

TEST_F(SqliteStore, ApplicationThreeBindsItsOwnValuesAndADateTime) {
    appId = 3;
    site.write("config.ini", "[db3]\nisStrTime=0\n[db]\ndbstr=" + database.connectString() +
                                 "\nsqlstr=INSERT INTO r VALUES (:t<timestamp>, :1<char[9]>, :2<char[9]>, "
                                 ":3<char[9]>, :4<char[9]>, :5<char[9]>, :6<char[9]>, :7<char[9]>, :p<raw_long>)\n");
    database.run("CREATE TABLE r (t timestamp, name text, sex text, nation text, address text, card text, e1 text, "
                 "e2 text, photo blob)");
    EXPECT_THAT(saveRecordsToDb({recordOf("1", "张三")}), ElementsAre(RecordFate::stored));
    EXPECT_EQ(database.clientOutput("SELECT * FROM r"),
              utf8(u8"2026-03-05 14:07:09.000|张三|男|汉族|北京市|1|ext|ext|\n"));
}

TEST_F(SqliteStore, WithoutAConnectionTheBatchIsToBeSentAgain) {
    site.write("config.ini",
               "[db]\ndbstr=Driver=SQLite3;Database=" + (site.path() / "no/where.db").string() +
                   ";NoCreat=1\nsqlstr=INSERT INTO r VALUES (:t<char[9]>, :p<raw_long>)\n[app]\nappid=7\n");
    EXPECT_THAT(saveRecordsToDb({recordOf("1", "a"), recordOf("2", "b")}),
                ElementsAre(RecordFate::unreached, RecordFate::unreached));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr(utf8(u8"错误：获取数据库连接失败！")));
    testing::internal::CaptureStdout();
}

// A database that another holds locked past the time-out says nothing of the records: the batch waits as for a
// database that is down, where a statement that fails leaves it to be tried again.
TEST_F(SqliteStore, ALockThatOutlastsTheTimeOutLeavesTheBatchUnreached) {
    site.write("config.ini",
               "[db]\nstatement-timeout=1\ndbstr=" + database.connectString() + "\nsqlstr=" + insert + "\n");
    database.run("CREATE TABLE record (" + columns + ", photo blob)");
    {
        platform::odbc::Connection holder{database.connectString(),
                                          {std::chrono::seconds{5}, std::chrono::seconds{30}, false}};
        holder.run("CREATE TABLE held (x int)");
        EXPECT_THAT(saveRecordsToDb({recordOf("1", "a"), recordOf("2", "b")}),
                    ElementsAre(RecordFate::unreached, RecordFate::unreached));
        holder.rollback();
    }
    EXPECT_THAT(saveRecordsToDb({recordOf("1", "a")}), ElementsAre(RecordFate::stored));
}

TEST_F(SqliteStore, TablesAreCreatedOnceForEachDatabase) {
    TestDatabase lists{DatabaseKind::sqlite};
    site.write("config.ini", "[db]\ndbstr=" + database.connectString() + "\nenable-white=1\nwhitedb=" +
                                 database.connectString() + "\nenable-black=1\nblackdb=" + lists.connectString() +
                                 "\ncreate-sqlserver-sql=CREATE TABLE t (a int); ;CREATE TABLE u (b int)\n");
    EXPECT_EQ(createDatabaseTables(), 0);
    const std::string log = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_THAT(log, Not(HasSubstr(utf8(u8"尝试创建数据库表"))));
    for (const TestDatabase* each : {&database, &lists})
        EXPECT_EQ(each->clientOutput("SELECT name FROM sqlite_master ORDER BY name"), "t\nu\n");

    createDatabaseTables();
    EXPECT_EQ(test::countOf(utf8(u8"尝试创建数据库表"), testing::internal::GetCapturedStdout()), 2);
    testing::internal::CaptureStdout();
}

TEST_F(SqliteStore, ATableOnALockedDatabaseWaitsOnlyForTheStatementTimeOut) {
    database.run("CREATE TABLE held (a int)");
    platform::odbc::Connection holder{database.connectString(),
                                      {std::chrono::seconds{5}, std::chrono::seconds{30}, false}};
    holder.run("INSERT INTO held VALUES (1)");
    site.write("config.ini", "[db]\ndbstr=" + database.connectString() +
                                 "\nstatement-timeout=1\ncreate-sqlserver-sql=CREATE TABLE t (a int)\n");

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(createDatabaseTables(), 0);
    const auto took = std::chrono::steady_clock::now() - started;
    holder.rollback();
    EXPECT_GE(took, std::chrono::milliseconds{900});
    EXPECT_LT(took, std::chrono::seconds{5});
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr(utf8(u8"尝试创建数据库表")));
    testing::internal::CaptureStdout();
}

TEST_F(SqliteStore, AListDatabaseNamedByItsScrambledKeyGetsTheTables) {
    // No record database; the white list's is named only by its scrambled key, for the site's key 03 5A 11.
    const TestDatabase lists{DatabaseKind::sqlite};
    std::string scrambled;
    const std::string& plain = lists.connectString();
    for (std::size_t at = 0; at < plain.size(); ++at)
        scrambled += platform::formatText(
            "%02X", static_cast<std::uint8_t>(~static_cast<std::uint8_t>(plain[at]) + (at + 0x03) * 0x5A + 0x11));
    site.write("config.ini", "[options]\ncrypt-key=035a11\n[db]\nenable-white=1\nwhitedb=Driver=none\n"
                             "whitedb-crypt=" +
                                 scrambled + "\ncreate-sqlserver-sql=CREATE TABLE t (a int)\n");
    EXPECT_EQ(createDatabaseTables(), 0);
    EXPECT_EQ(lists.clientOutput("SELECT name FROM sqlite_master"), "t\n");
}

} // namespace
} // namespace Q7
