#include "hardware_q7/doorservice/services/verification/BusinessSerial.h"

#include "hardware_q7/doorservice/services/lists/ListStore.h"
#include "hardware_q7/doorservice/services/verification/ListChecks.h"
#include "hardware_q7/doorservice/services/verification/UsedSerialLines.h"
#include "hardware_q7/doorservice/services/verification/UsedSerials.h"
#include "hardware_q7/doorservice/utility/ConnectionPool.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "host/UdpCommunicator.h"
#include "platform/File.h"
#include "tests/support/FolderSyncs.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <latch>
#include <thread>

namespace Q7 {
namespace {

using test::utf8;
using testing::HasSubstr;

TEST(UsedSerialLines, APlainSerialStandsAsItIsAndAnyOtherComesBackWhole) {
    const std::pair<std::string, std::string> cases[] = {
        {"S-1", "S-1"},    {"50%off", "50%off"}, {"张三", "张三"},   {"a;b", "=a%3Bb"},       {" x ", "=%20x%20"},
        {"k=v", "=k%3Dv"}, {"=x", "=%3Dx"},      {"a\tb", "=a%09b"}, {"a\r\nb", "=a%0D%0Ab"}, {"张 ;", "=%D5%C5%20%3B"},
    };
    for (const auto& [serial, line] : cases) {
        EXPECT_EQ(serialLine(serial), line);
        EXPECT_EQ(serialOfLine(line), serial) << line;
    }
}

TEST(UsedSerialLines, LinesOfEarlierFilesReadByTheListFileRules) {
    const std::pair<std::string, std::string> cases[] = {
        {"  old ; comment", "old"}, {"key = f1#f2", "key"}, {";comment", ""}, {"", ""}, {"=", ""},
        {"=%zz%4", "%zz%4"},        {"S-2\r", "S-2"},
    };
    for (const auto& [line, serial] : cases)
        EXPECT_EQ(serialOfLine(line), serial) << line;
}

const std::string usedFile = utf8(u8"已使用流水.txt");

class BusinessSerial : public testing::Test {
protected:
    BusinessSerial() {
        openLogFile("run.log");
        serviceDebug = true;
        database.run("CREATE TABLE serials (card varchar(32), serial varchar(64))");
        configure("SELECT serial FROM serials WHERE card = :card<char[32]>");
    }
    ~BusinessSerial() override {
        closePool(-1);
        serviceDebug = false;
        appId = 0;
    }

    void configure(const std::string& sql) const {
        site.write("config.ini", "[db]\ndbstr=" + database.connectString() + "\n[app1]\nsql=" + sql + "\n");
    }
    void give(const std::string& card, const std::string& serial) const {
        database.run("INSERT INTO serials VALUES ('" + card + "', '" + serial + "')");
    }
    static int check(const std::string& card) {
        PassRecord record;
        record.cardNo = card;
        return checkApp1Serial(record);
    }
    // With each CR LF as a line feed.
    std::string log() const { return platform::fromCrLf(site.read("run.log")); }

    const test::TestSite site;
    const test::TestDatabase database{test::DatabaseKind::sqlite};
};

TEST_F(BusinessSerial, ASerialPassesOnceAndIsInTheFileBeforeThePass) {
    give("1001", "S-1");
    give("1002", "S-1");
    EXPECT_EQ(check("1001"), 0);
    EXPECT_EQ(site.read(usedFile), "S-1\r\n");
    EXPECT_EQ(check("1001"), 1);
    EXPECT_EQ(check("1002"), 1);
    EXPECT_EQ(test::countOf("DEBUG：当前流水已经使用，应用验证失败\n", log()), 2);
    EXPECT_EQ(site.read(usedFile), "S-1\r\n");
}

TEST_F(BusinessSerial, SerialsOfAnEarlierRunStayUsedWhateverTheyHold) {
    site.write(usedFile, "S-1\r\n=a%3Bb\r\n=%20x%20\r\n=k%3Dv\r\nold ; a comment\r\nlast");
    const std::pair<std::string, std::string> used[] = {{"1", "S-1"}, {"2", "a;b"}, {"3", " x "},
                                                        {"4", "k=v"}, {"5", "old"}, {"6", "last"}};
    for (const auto& [card, serial] : used)
        give(card, serial);
    give("7", "new;one");

    for (const auto& [card, serial] : used)
        EXPECT_EQ(check(card), 1) << serial;
    EXPECT_EQ(check("7"), 0);
    EXPECT_EQ(site.read(usedFile), "S-1\r\n=a%3Bb\r\n=%20x%20\r\n=k%3Dv\r\nold ; a comment\r\nlast\r\n=new%3Bone\r\n");
}

TEST_F(BusinessSerial, NoSerialIsNoPass) {
    give("1001", "");
    EXPECT_EQ(check("1001"), 1);
    EXPECT_EQ(check("9999"), 1);
    configure("");
    give("1002", "S-2");
    EXPECT_EQ(check("1002"), 1);
    EXPECT_EQ(test::countOf("DEBUG：根据卡号取业务流水失败\n", log()), 3);
    EXPECT_FALSE(std::filesystem::exists(usedFile));
}

TEST_F(BusinessSerial, AFailedQueryIsLoggedAndRefuses) {
    configure("SELECT serial FROM missing WHERE card = :card<char[32]>");
    EXPECT_EQ(check("1001"), 1);
    EXPECT_THAT(log(), HasSubstr("错误：Exception Handled at "));
    EXPECT_THAT(log(), HasSubstr("SQLTEXT: SELECT serial FROM missing"));
    EXPECT_THAT(log(), HasSubstr("DEBUG：根据卡号取业务流水失败\n"));
}

TEST_F(BusinessSerial, WithoutADatabaseNobodyPasses) {
    site.write("config.ini", "[app1]\nsql=SELECT 'S-1'\n");
    EXPECT_EQ(check("1001"), 1);
    EXPECT_THAT(log(), HasSubstr("错误：获取数据库连接失败！"));
}

TEST_F(BusinessSerial, AFileThatCannotBeReadRefusesEverySerial) {
    std::filesystem::create_directory(usedFile);
    give("1001", "S-1");
    EXPECT_EQ(check("1001"), 1);
    EXPECT_THAT(log(), HasSubstr("错误：读已使用流水文件失败\n"));
}

TEST_F(BusinessSerial, ASerialThatCannotBeWrittenIsRefusedAndStaysUsedUntilTheEnd) {
    give("1001", "S-1");
    give("1002", "S-2");
    ASSERT_EQ(check("1001"), 0);
    std::filesystem::remove(usedFile);
    std::filesystem::create_directory(usedFile); // no one may write it, root neither

    EXPECT_EQ(check("1002"), 1);
    EXPECT_EQ(test::countOf("DEBUG：写已使用流水文件失败\n", log()), 1);
    EXPECT_EQ(test::countOf("DEBUG：当前流水已经使用，应用验证失败\n", log()), 0);
    EXPECT_EQ(check("1002"), 1);
    EXPECT_EQ(test::countOf("DEBUG：写已使用流水文件失败\n", log()), 1);
    EXPECT_EQ(test::countOf("DEBUG：当前流水已经使用，应用验证失败\n", log()), 1);
}

TEST(UsedSerials, AtTheSameTimeEachSerialIsAcceptedOnce) {
    const test::TestSite site;
    UsedSerials serials{"used.txt"};
    std::latch start{16};
    std::atomic<int> accepted = 0;
    {
        std::vector<std::jthread> swipes;
        for (int at = 0; at < 16; ++at) {
            swipes.emplace_back([&] {
                start.arrive_and_wait();
                for (int serial = 0; serial < 50; ++serial) {
                    if (serials.use("S-" + std::to_string(serial)) == UsedSerials::Outcome::accepted)
                        ++accepted;
                }
            });
        }
    }
    EXPECT_EQ(accepted, 50);
    EXPECT_EQ(test::countOf("\r\n", site.read("used.txt")), 50);
}

TEST(UsedSerials, TheFileThatTheFirstSerialMakesHasItsNameSyncedOnce) {
    const test::TestSite site;
    site.write("earlier.txt", "S-0\r\n");
    UsedSerials earlier{"earlier.txt"};
    EXPECT_EQ(earlier.use("S-1"), UsedSerials::Outcome::accepted);
    EXPECT_EQ(test::syncsOfFolder(site.path()), 0);

    UsedSerials serials{"used.txt"};
    EXPECT_EQ(serials.use("S-1"), UsedSerials::Outcome::accepted);
    EXPECT_EQ(test::syncsOfFolder(site.path()), 1);
    EXPECT_EQ(serials.use("S-2"), UsedSerials::Outcome::accepted);
    EXPECT_EQ(test::syncsOfFolder(site.path()), 1);
}

TEST(UsedSerials, UntilTheNameOfANewFileIsSyncedNoSerialIsAccepted) {
    const test::TestSite site;
    UsedSerials serials{"used.txt"};
    test::failFolderSyncs(true);
    EXPECT_EQ(serials.use("S-1"), UsedSerials::Outcome::unwritable);
    EXPECT_EQ(serials.use("S-2"), UsedSerials::Outcome::unwritable);
    test::failFolderSyncs(false);
    EXPECT_EQ(serials.use("S-1"), UsedSerials::Outcome::used);
    EXPECT_EQ(serials.use("S-3"), UsedSerials::Outcome::accepted);
    EXPECT_EQ(test::syncsOfFolder(site.path()), 1);
    EXPECT_EQ(serials.use("S-4"), UsedSerials::Outcome::accepted);
    EXPECT_EQ(test::syncsOfFolder(site.path()), 1);
    EXPECT_EQ(site.read("used.txt"), "S-1\r\nS-2\r\nS-3\r\nS-4\r\n");
}

TEST_F(BusinessSerial, ForApplicationOneTheSerialAloneDecidesTheWhiteCheck) {
    appId = 1;
    listStore().offerWhite({"1001"});
    give("1001", "S-1");
    give("9999", "S-9");
    site.write(usedFile, "S-1\r\n");
    const Route nowhere{host::parseAddress("127.0.0.1:9").value(), Channel::registered};

    PassRecord white;
    white.cardNo = "1001";
    PassRecord stranger;
    stranger.cardNo = "9999";
    EXPECT_FALSE(checkWhiteList(nowhere, white));
    EXPECT_TRUE(checkWhiteList(nowhere, stranger));
    EXPECT_THAT(log(), HasSubstr("DEBUG：应用白名单检查返回直接失败，验证失败\n"));
    EXPECT_THAT(log(), HasSubstr("DEBUG：应用白名单检查返回直接成功，验证通过\n"));
}

} // namespace
} // namespace Q7
