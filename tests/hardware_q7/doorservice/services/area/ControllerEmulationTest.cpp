/*
 * Checks how AreaServer plays a door controller towards the driver: it answers searches, saves a
 * configuration, tells the time and adds, deletes or clears rights. Requests are built as frames
 * and handed to handle() directly; search() and shortAnswer() check the fixed parts of an answer
 * and give back the rest. The effects are then read from rom.bin, the two state files and the log.
 * The server lives for a whole test, so its configuration block carries over from one request to
 * the next.
 */
#include "hardware_q7/doorservice/services/area/AreaServer.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "tests/support/Frames.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::Frame;
using test::hex;
using testing::HasSubstr;

// The 28 bytes ahead of the command in every answer: 16 of aa, then 12 of ff.
constexpr const char* answerHead =
    "aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa ff ff ff ff ff ff ff ff ff ff ff ff";

// A request from the driver's side, with its body; the area server looks at neither preamble nor checksum.
Frame request(std::uint8_t command, const Frame& body = {}) {
    Frame frame = test::bytes("55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 ff ff ff ff ff ff ff ff ff ff 00 05");
    // The command lands at offset 28 and the body at 32. The length goes high byte first: a body
    // of 192 bytes gives 00 c0.
    frame.insert(frame.end(),
                 {command, 0, static_cast<std::uint8_t>(body.size() >> 8U), static_cast<std::uint8_t>(body.size())});
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(0);
    return frame;
}

// The size must not be larger than the frame, as the end iterator is not checked.
Frame firstBytes(const Frame& frame, std::size_t size) {
    return {frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(size)};
}

// The right that `put-right 7 12345 --count 7` writes.
const Frame rightOf12345 =
    test::bytes("00 00 00 00 39 30 00 00 65 30 04 39 9f 33 7d bf 05 02 07 00 80 00 00 00 01 00 00 00");

class ControllerEmulation : public testing::Test {
protected:
    ControllerEmulation() {
        openLogFile("run.log");
        // A fixed time makes the answer to the clock command the same in every run.
        platform::setClock(test::saturdayMorning);
    }
    ~ControllerEmulation() override {
        closeLogFile();
        // Takes the fixed time away again, so that it does not reach the tests that follow in the
        // same process.
        platform::setClock(std::nullopt);
    }

    Frame send(const Frame& datagram) {
        // Built at the first request, so that a test can change files and addresses before. The
        // lambda reads the member whenever it is called, not a copy from the time of building.
        if (!area)
            area.emplace([this] { return addresses; });
        const auto answer = area->handle(datagram);
        // No answer becomes an empty frame, whose hex text is empty too.
        return answer ? Frame{answer->begin(), answer->end()} : Frame{};
    }

    // The answer to a search, once its head and checksum are checked; empty when it is not 1,185 bytes.
    Frame search() {
        Frame answer = send(request(0x02));
        EXPECT_EQ(answer.size(), 1185U);
        // EXPECT_EQ does not stop the function, and the checks below would read past the end of a
        // short answer. Callers must test for an empty frame before they index it.
        if (answer.size() != 1185)
            return {};
        // The answer's command is the request's plus one. The length 04 80 is 1,152: a block of
        // 192 bytes and 960 bytes of run information.
        EXPECT_EQ(hex(std::span{answer}.first(32)), std::string{answerHead} + " 03 01 04 80");
        // The sum covers the command, the three bytes after it and the body, 4 + 1,152 bytes, but
        // not the head.
        EXPECT_EQ(answer[1184], test::byteSum(std::span{answer}.subspan(28, 1156)));
        return answer;
    }

    // An answer without a body, from its command on.
    std::string shortAnswer(const Frame& datagram) {
        const Frame answer = send(datagram);
        // 28 bytes of head, four from the command on and the checksum.
        if (answer.size() != 33)
            return "no answer of 33 bytes: " + hex(answer);
        EXPECT_EQ(hex(std::span{answer}.first(28)), answerHead);
        return hex(std::span{answer}.subspan(28));
    }

    std::string log() const { return platform::fromCrLf(site.read("run.log")); }

    const test::TestSite site;
    std::vector<std::string> addresses{"192.168.5.7", "10.0.0.1"};
    std::optional<AreaServer> area;
};

TEST_F(ControllerEmulation, ASearchFindsTheAreaServerAtThisComputersFirstAddress) {
    const Frame answer = search();
    ASSERT_FALSE(answer.empty());
    const std::span block = std::span{answer}.subspan(32, 192);
    EXPECT_EQ(hex(block.first(78)), "0a c7 f8 d3 f2 b7 fe ce f1 c6 f7 00 00 00 00 00 "
                                    "00 ab cc 65 ff fe c0 a8 05 07 ff ff ff 00 c0 a8 05 07 c0 a8 05 07 c3 50 c3 50 "
                                    "01 ff 01 fe ff ff ff ff ff ff ff ff ff ff ff ff ff ff 00 00 00 00 00 00 00 00 "
                                    "00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(hex(block.subspan(100, 15)), "10 00 00 00 00 3c 00 05 76 39 39 39 39 00 00");
    EXPECT_EQ(block[115], test::byteSum(block.first(115)));
    EXPECT_EQ(hex(block.subspan(158, 4)), "c0 a8 05 07");
    EXPECT_EQ(block[190], 0xEE);
    // This sum runs over byte 115 as well, so the inner sum has to be in place before the outer
    // one is made.
    EXPECT_EQ(block[191], test::byteSum(block.first(191)));
    const std::span runInfo = std::span{answer}.subspan(224, 960);
    EXPECT_EQ(hex(runInfo.subspan(864, 4)), "02 00 00 00");
    // Together with the line above: the 02 is the only byte of the run information that is not
    // zero.
    EXPECT_EQ(std::ranges::count(runInfo, 0), 959);
    EXPECT_THAT(log(), HasSubstr("搜索设备\n"));
}

TEST_F(ControllerEmulation, ASearchWithoutAnAddressKeepsTheBlocksAndReadsTheRightModeEachTime) {
    addresses.clear();
    const Frame first = search();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(hex(std::span{first}.subspan(32 + 22, 16)), "7f 00 00 01 ff ff ff 00 7f 00 00 01 7f 00 00 01");
    EXPECT_EQ(hex(std::span{first}.subspan(32 + 158, 4)), "00 00 00 00");

    // Written between two searches of the same server, so a value kept from the first one would
    // show.
    site.write("config.ini", "[common]\nright-mode=1\n");
    const Frame second = search();
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(hex(std::span{second}.subspan(224 + 864, 4)), "01 00 00 00");
}

TEST_F(ControllerEmulation, ASavedConfigurationIsKeptInRomBinAndShownByTheNextSearch) {
    Frame block = search();
    ASSERT_FALSE(block.empty());
    // Cuts off the 32 bytes before the body and the checksum after it. The run information stays
    // behind the block, so the save gets 1,152 bytes.
    block = Frame{block.begin() + 32, block.end() - 1};
    test::poke(block, 0, "03 41 42 43");
    test::poke(block, 22, "c0 a8 01 14 ff ff 00 00 01 02 03 04 05 06 07 08");
    // Taken after the pokes, which do not renew it: it is still the sum of the block as the search
    // sent it.
    const std::uint8_t firstCheck = block[115];

    EXPECT_EQ(shortAnswer(request(0x04, block)), "05 01 00 00 06");
    const Frame saved = test::text(site.read("data/rom.bin"));
    // Only the block is stored, not the run information sent along with it.
    ASSERT_EQ(saved.size(), 192U);
    EXPECT_EQ(hex(std::span{saved}.subspan(22, 16)), "c0 a8 01 14 ff ff ff ff c0 a8 01 14 c0 a8 01 14");
    EXPECT_EQ(hex(std::span{saved}.subspan(158, 4)), "c0 a8 01 14");
    // Byte 115 is stored as it came, although bytes before it were changed.
    EXPECT_EQ(saved[115], firstCheck);
    EXPECT_THAT(log(), HasSubstr("保存配置\n"));

    const Frame again = search();
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(hex(std::span{again}.subspan(32, 4)), "03 41 42 43");
    // The saved address does not show: a search puts this computer's own address and mask over
    // what rom.bin holds.
    EXPECT_EQ(hex(std::span{again}.subspan(32 + 22, 8)), "c0 a8 05 07 ff ff ff 00");
}

TEST_F(ControllerEmulation, RomBinIsReadOverTheBlockUpToItsSize) {
    site.write("data/rom.bin", std::string(200, '\x11'));
    Frame answer = search();
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(hex(std::span{answer}.subspan(32, 2)), "11 11");
    // The first byte after the block. The file's last 8 of 200 bytes must not run over into the
    // run information.
    EXPECT_EQ(answer[224], 0);

    // A shorter file leaves the rest as the last one left it, also once it is gone.
    site.write("data/rom.bin", "\x03"
                               "ABC");
    answer = search();
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(hex(std::span{answer}.subspan(32, 6)), "03 41 42 43 11 11");
    std::filesystem::remove("data/rom.bin");
    answer = search();
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(hex(std::span{answer}.subspan(32, 6)), "03 41 42 43 11 11");
}

TEST_F(ControllerEmulation, TheClockIsThisComputersLocalTime) {
    const Frame answer = send(request(0x28));
    // The body is seven bytes with decimal digits written as hex: 30 is 30 seconds, and the last
    // one, 06, is Saturday. The sum from 29 to 06 is a3.
    EXPECT_EQ(hex(answer), std::string{answerHead} + " 29 01 00 07 24 03 09 07 05 30 06 a3");
    EXPECT_THAT(log(), HasSubstr("获取时间\n"));
}

TEST_F(ControllerEmulation, RightsSetTheStateFilesThatQueriesRead) {
    // Adding a right sets the position to 0, from where both ways are free, and the count to the
    // 07 00 at offset 18 of the right.
    EXPECT_EQ(shortAnswer(request(0x12, rightOf12345)), "13 01 00 00 14");
    EXPECT_EQ(site.read("antiback.ini"), "[pos]\r\n0000012345=0\r\n");
    EXPECT_EQ(site.read("remain.ini"), "[remain]\r\n0000012345=7\r\n");

    EXPECT_EQ(shortAnswer(request(0x14, test::bytes("00 00 00 00 39 30 00 00 ff 00 00 00 00 00 00 00"))),
              "15 01 00 00 16");
    // A deleted card keeps its entry, with position -1, at which queries are refused in both
    // directions.
    EXPECT_EQ(site.read("antiback.ini"), "[pos]\r\n0000012345=-1\r\n");
    EXPECT_EQ(site.read("remain.ini"), "[remain]\r\n0000012345=0\r\n");
    EXPECT_THAT(log(), HasSubstr("添加权限\n"));
    EXPECT_THAT(log(), HasSubstr("删除权限high=0,low=12345\n"));

    EXPECT_EQ(shortAnswer(request(0x18)), "19 01 00 00 1a");
    EXPECT_FALSE(std::filesystem::exists("antiback.ini") || std::filesystem::exists("remain.ini"));
    EXPECT_THAT(log(), HasSubstr("清空权限\n"));
}

TEST_F(ControllerEmulation, ADeletedCardWordIsLoggedAsASignedNumber) {
    // Each word has its lowest byte first, so fe ff ff ff is 0xfffffffe, or -2 as a signed number.
    EXPECT_EQ(shortAnswer(request(0x14, test::bytes("ff ff ff ff fe ff ff ff"))), "15 01 00 00 16");
    EXPECT_THAT(log(), HasSubstr("删除权限high=-1,low=-2\n"));
}

TEST_F(ControllerEmulation, WiegandKeysAreUsedWhereTheSiteAsksForThem) {
    site.write("config.ini", "[options]\nforce-3byte-card=1\n");
    Frame right = rightOf12345;
    // The low word is 0x00251234. Its third byte, 0x25, gives 037 and its lower half, 0x1234,
    // gives 04660.
    test::poke(right, 4, "34 12 25 00");
    EXPECT_EQ(shortAnswer(request(0x12, right)), "13 01 00 00 14");
    EXPECT_EQ(site.read("antiback.ini"), "[pos]\r\n037,04660=0\r\n");
    EXPECT_EQ(shortAnswer(request(0x14, test::bytes("00 00 00 00 34 12 25 00"))), "15 01 00 00 16");
    // The delete has to form the same key as the add; another one would leave the right in force
    // and add a second line.
    EXPECT_EQ(site.read("antiback.ini"), "[pos]\r\n037,04660=-1\r\n");
}

TEST_F(ControllerEmulation, AnAnswerSaysWhenItsFileCouldNotBeWritten) {
    std::filesystem::create_directories("data/rom.bin");
    // The folder is not empty because an empty one could still be removed like a file, and then
    // clearing the rights would succeed.
    std::filesystem::create_directories("remain.ini/in-the-way");
    EXPECT_EQ(shortAnswer(request(0x04, Frame(192, 0))), "05 00 00 00 05");
    // Only remain.ini is blocked, yet the answer is 00: one file that fails is enough.
    EXPECT_EQ(shortAnswer(request(0x12, rightOf12345)), "13 00 00 00 13");
    EXPECT_EQ(shortAnswer(request(0x14, Frame(8, 0))), "15 00 00 00 15");
    EXPECT_EQ(shortAnswer(request(0x18)), "19 00 00 00 19");
}

// What each command reads: the save its block, the add its right up to the flag word, the delete both card words.
TEST_F(ControllerEmulation, ADatagramShorterThanWhatItsCommandReadsIsIgnored) {
    // Each is one byte short. With the body at offset 32, the save needs 32 + 192 = 224 bytes, the
    // add 32 + 24 = 56 and the delete 32 + 8 = 40; the search needs 29 to have a command at all.
    const std::vector<Frame> datagrams{
        firstBytes(request(0x04, Frame(192, 0)), 223),
        firstBytes(request(0x12, rightOf12345), 55),
        firstBytes(request(0x14, Frame(8, 0)), 39),
        firstBytes(request(0x02), 28),
    };
    for (const Frame& datagram : datagrams) {
        EXPECT_EQ(hex(send(datagram)), "") << datagram.size();
    }
    // A short datagram must be dropped before anything is written, not after a part of it was
    // used.
    EXPECT_FALSE(std::filesystem::exists("data/rom.bin") || std::filesystem::exists("antiback.ini"));
    EXPECT_THAT(log(), HasSubstr("命令字4(0x04)的数据包长度=223，不足224字节，忽略\n"));
    EXPECT_THAT(log(), HasSubstr("数据包长度=28，没有命令字，忽略\n"));

    // Just long enough.
    EXPECT_EQ(shortAnswer(firstBytes(request(0x12, rightOf12345), 56)), "13 01 00 00 14");
}

TEST_F(ControllerEmulation, AnyOtherCommandIsLoggedAndNotAnswered) {
    EXPECT_EQ(hex(send(request(0x30))), "");
    EXPECT_THAT(log(), HasSubstr("不支持的命令字48(0x30)\n"));
}

} // namespace
} // namespace Q7
