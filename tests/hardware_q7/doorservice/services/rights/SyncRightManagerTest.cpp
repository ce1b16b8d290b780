#include "hardware_q7/doorservice/services/rights/SyncRightManager.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/SiteKeys.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "tests/support/Frames.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <thread>

#include <sys/stat.h>

namespace Q7 {
namespace {

using test::utf8;
using testing::ElementsAre;

std::string addLine(int card, int sequence = 1) {
    return platform::formatText(
        "【序号=%d;卡号=%d;生效时间=2024-01-01 00:00:00;失效时间=2025-12-31 23:59:59;时段=0;读头=255;"
        "次数余额=0;位置=未知;类型=0;反潜回=0;包裹=0;欠费=0;用户标志1=0;用户标志2=0;用户标志3=0;】",
        sequence, card);
}

// As the driver writes them.
std::string linesFor(int first, int last) {
    std::string lines;
    for (int card = first; card <= last; ++card)
        lines += addLine(card) + "\r\n";
    return lines;
}

std::vector<std::uint32_t> cardsOf(const OwnedBytes& reply) {
    std::vector<std::uint32_t> cards;
    for (std::size_t at = 20; at + 32 <= reply.size(); at += 32)
        cards.push_back(ByteReader{reply}.u32le(at + 8));
    return cards;
}

std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t number = first; number <= last; ++number)
        numbers.push_back(number);
    return numbers;
}

class SyncRights : public testing::Test {
protected:
    static constexpr const char* request = "S1|1|2";
    static constexpr const char* stored = "S1|1|2|0";
    static constexpr const char* notStored = "S1|1|2|1";

    SyncRights() {
        openLogFile("run.log");
        at(0);
        std::filesystem::create_directory(folder);
    }
    ~SyncRights() override {
        closeLogFile();
        platform::setClock(std::nullopt);
    }

    static void at(int seconds) { platform::setClock(test::saturdayMorning + std::chrono::seconds{seconds}); }

    void queue(const std::string& lines) const {
        const auto file =
            platform::OutputFile::open(platform::pathText(pendingPath), platform::WriteMode::appendBinary);
        ASSERT_TRUE(file && file->write(lines));
    }

    std::string pending() const { return site.read(pendingPath); }
    std::string processing() const { return site.read(processingPath); }
    int logCount(std::string_view text) const { return test::countOf(text, site.read("run.log")); }

    // Oldest first.
    std::vector<std::string> syncLogs() const {
        std::vector<std::filesystem::path> names;
        if (std::filesystem::exists(folder / "log")) {
            for (const auto& entry : std::filesystem::directory_iterator{folder / "log"})
                names.push_back(entry.path().filename());
        }
        std::ranges::sort(names, [](const auto& a, const auto& b) {
            return a.native().size() < b.native().size() || (a.native().size() == b.native().size() && a < b);
        });
        std::vector<std::string> logs;
        for (const auto& name : names)
            logs.push_back(name.native() + ":" + site.read(folder / "log" / name));
        return logs;
    }

    const test::TestSite site;
    const std::filesystem::path folder = utf8(u8"权限同步");
    const std::filesystem::path pendingPath = folder / utf8(u8"S1-待处理.txt");
    const std::filesystem::path processingPath = folder / utf8(u8"S1-处理中.txt");
    SyncRightManager manager;
};

TEST_F(SyncRights, FortyFiveLinesGoOutAsThirtyAndThenFifteen) {
    queue(linesFor(1, 45));
    const SyncRequestResult first = manager.handleSyncRequest(request);
    EXPECT_EQ(first.code, 980);
    EXPECT_EQ(cardsOf(first.reply), range(1, 30));
    EXPECT_TRUE(std::filesystem::exists(pendingPath));
    EXPECT_EQ(pending(), "");
    EXPECT_EQ(processing(), linesFor(1, 45));

    queue(linesFor(46, 46));
    at(4);
    EXPECT_EQ(manager.handleSyncResult(stored), 0);
    EXPECT_EQ(processing(), linesFor(31, 45));

    at(5);
    const SyncRequestResult second = manager.handleSyncRequest(request);
    EXPECT_EQ(second.code, 20 + 32 * 15);
    EXPECT_EQ(cardsOf(second.reply), range(31, 45));
    EXPECT_EQ(pending(), linesFor(46, 46));
    EXPECT_EQ(logCount("本次同步的权限数量=30\r\n") + logCount("本次同步的权限数量=15\r\n"), 2);
}

TEST_F(SyncRights, ARequestWithinTenSecondsOfAReplyIsHeldBack) {
    queue(linesFor(1, 2));
    const OwnedBytes reply = manager.handleSyncRequest(request).reply;
    ASSERT_EQ(reply.size(), 84U);
    at(9);
    EXPECT_EQ(manager.handleSyncRequest(request).code, -1);
    EXPECT_EQ(logCount("本次同步权限被忽略\r\n"), 1);
    at(10);
    EXPECT_EQ(manager.handleSyncRequest(request).reply, reply);
}

TEST_F(SyncRights, AFullBatchStoredWithinThreeSecondsIsHandedOutAgain) {
    queue(linesFor(1, 30));
    ASSERT_EQ(manager.handleSyncRequest(request).code, 980);
    at(3);
    EXPECT_EQ(manager.handleSyncResult(stored), -1);
    EXPECT_EQ(processing(), linesFor(1, 30));
    EXPECT_TRUE(syncLogs().empty());

    const SyncRequestResult again = manager.handleSyncRequest(request); // not held back
    EXPECT_EQ(cardsOf(again.reply), range(1, 30));
    at(7);
    EXPECT_EQ(manager.handleSyncResult(stored), 0);
    EXPECT_EQ(processing(), "");
}

TEST_F(SyncRights, TheOutcomeStandsInField4OfALongResultAndElseInField3) {
    const std::vector<std::pair<const char*, int>> cases{
        {"S1|a|b|0", 0}, {"S1|a|b|1", 1}, {"S1|a|b|1|0|x", 0}, {"S1|a|b|0|1", 1}, {"S1|a|b|0|", 1}, {"S1|a|b", -1},
    };
    for (const auto& [result, expected] : cases) {
        site.write(processingPath, linesFor(1, 1));
        ASSERT_GT(manager.handleSyncRequest(request).code, 0) << result;
        EXPECT_EQ(manager.handleSyncResult(result), expected) << result;
        EXPECT_EQ(processing(), expected == 0 ? "" : linesFor(1, 1)) << result;
    }
    EXPECT_EQ(manager.handleSyncResult("S2|a|b|0"), -1) << "no batch of that controller";
}

TEST_F(SyncRights, AnUnstoredBatchComesAgainFromTheFile) {
    queue(linesFor(1, 3));
    manager.handleSyncRequest(request);
    at(4);
    EXPECT_EQ(manager.handleSyncResult(notStored), 1);
    queue(linesFor(4, 4));
    EXPECT_EQ(cardsOf(manager.handleSyncRequest(request).reply), range(1, 3)); // the hold ended with the result
    EXPECT_EQ(pending(), linesFor(4, 4));
}

TEST_F(SyncRights, EachRightGoesOutWithItsOperationAndCardAsConfigured) {
    site.write("config.ini", "[options]\nforce-3byte-card=1\n");
    site.write(processingPath, addLine(7, 2) + "\n" + addLine(8, 9) + "\n  \n" + addLine(16'777'217, 4) + "\n");
    const OwnedBytes reply = manager.handleSyncRequest(request).reply;
    ASSERT_EQ(reply.size(), 20U + 3 * 32);
    EXPECT_EQ(test::hex(Bytes{reply}.subspan(20, 4)), "dd 02 03 00");
    EXPECT_EQ(test::hex(Bytes{reply}.subspan(52, 4)), "dd 01 03 01");
    EXPECT_EQ(test::hex(Bytes{reply}.subspan(84, 4)), "dd 04 03 02");
    EXPECT_THAT(cardsOf(reply), ElementsAre(7, 8, 1));
}

TEST_F(SyncRights, TheSitesCodeScramblesBothCardWords) {
    site.write("config.ini", "[options]\ncode=5\n");
    site.write(processingPath, addLine(7, 1) + "\n");
    const OwnedBytes reply = manager.handleSyncRequest(request).reply;
    ASSERT_EQ(reply.size(), 20U + 32);
    EXPECT_EQ(ByteReader{reply}.u32le(24), scrambleWord(0, 5, scrambleTable()));
    EXPECT_EQ(ByteReader{reply}.u32le(28), scrambleWord(7, 5, scrambleTable()));
}

TEST_F(SyncRights, UnreadableLinesAreLoggedOnceAsFailuresAndLeaveTheFile) {
    site.write(processingPath, "garbage\r\n【序号=1;】\r\n卡号=5;\r\n");
    EXPECT_EQ(manager.handleSyncRequest(request).code, -1);
    EXPECT_EQ(logCount("本次同步权限没有数据或者出现错误\r\n"), 1);
    EXPECT_EQ(processing(), "");
    EXPECT_THAT(syncLogs(), ElementsAre(utf8(u8"S1-日志20240309070530.txt:") +
                                        "同步操作失败，数据=garbage\r\n"
                                        "同步操作失败，数据=【序号=1;】\r\n同步操作失败，数据=卡号=5;\r\n"));
    EXPECT_EQ(manager.handleSyncRequest(request).code, 0);
    EXPECT_EQ(syncLogs().size(), 1U);
}

TEST_F(SyncRights, EachStoredBatchHasALogOfItsOwnAlsoWithinOneSecond) {
    site.write(processingPath, "bad\r\n" + linesFor(1, 1));
    manager.handleSyncRequest(request);
    EXPECT_EQ(manager.handleSyncResult(stored), 0);
    queue(linesFor(2, 2));
    manager.handleSyncRequest(request);
    EXPECT_EQ(manager.handleSyncResult(stored), 0);
    EXPECT_THAT(syncLogs(),
                ElementsAre(utf8(u8"S1-日志20240309070530.txt:") + "同步操作失败，数据=bad\r\n" +
                                "同步操作成功，数据=" + addLine(1) + "\r\n",
                            utf8(u8"S1-日志20240309070530-2.txt:") + "同步操作成功，数据=" + addLine(2) + "\r\n"));
}

TEST_F(SyncRights, ASerialThatIsNoPlainNameIsABadRequest) {
    for (const std::string serial : {"", ".", "..", "a/b", "a\\b", "a:b", "a\nb"}) {
        EXPECT_EQ(manager.handleSyncRequest(serial + "|1|2").code, -1) << serial;
        EXPECT_EQ(manager.handleSyncResult(serial + "|1|2|0"), -1) << serial;
    }
    EXPECT_EQ(manager.handleSyncRequest("S1|1").code, -1);
    EXPECT_EQ(logCount("本次同步权限参数错误\r\n"), 8);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(SyncRights, AProcessingFileThatCannotBeReadIsLeftAsItIs) {
    ASSERT_EQ(::mkfifo(processingPath.c_str(), 0600), 0);
    queue(linesFor(1, 1));
    EXPECT_EQ(manager.handleSyncRequest(request).code, -1);
    EXPECT_EQ(logCount("读取文件失败"), 1);
    EXPECT_TRUE(std::filesystem::is_fifo(processingPath));
    EXPECT_EQ(pending(), linesFor(1, 1));
}

TEST_F(SyncRights, ALineAppendedToTheMovedFileAfterItWasReadStays) {
    queue(linesFor(1, 2));
    ASSERT_EQ(manager.handleSyncRequest(request).code, 84);
    // From a writer that opened the pending file just before it was moved.
    site.write(processingPath, processing() + linesFor(3, 3));
    at(4);
    EXPECT_EQ(manager.handleSyncResult(stored), 0);
    EXPECT_EQ(processing(), linesFor(3, 3));
    EXPECT_EQ(cardsOf(manager.handleSyncRequest(request).reply), range(3, 3));
}

TEST_F(SyncRights, NoLineIsLostWhileAnotherWriterAppends) {
    constexpr std::uint32_t count = 300;
    std::jthread writer{[this] {
        for (std::uint32_t card = 1; card <= count; ++card)
            queue(linesFor(static_cast<int>(card), static_cast<int>(card)));
    }};
    std::vector<std::uint32_t> handedOut;
    int seconds = 0;
    for (int round = 0; round < 10'000 && handedOut.size() < count; ++round) {
        at(seconds += 4);
        const auto cards = cardsOf(manager.handleSyncRequest(request).reply);
        handedOut.insert(handedOut.end(), cards.begin(), cards.end());
        at(seconds += 4);
        manager.handleSyncResult(stored);
    }
    EXPECT_EQ(handedOut, range(1, count));
}

} // namespace
} // namespace Q7
