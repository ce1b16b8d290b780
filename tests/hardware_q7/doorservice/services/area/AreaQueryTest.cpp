/*
 * Sends hand-made 49-byte queries straight to AreaServer::handle, without a socket, and checks the
 * three places where a query leaves its mark: the answer, the state files and the log. The server
 * is built at the first query, so a test can write settings and state files before it. Within a
 * test the queries build on each other, since each pass changes the position that the next one is
 * judged by.
 */
#include "hardware_q7/doorservice/services/area/AreaServer.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "platform/File.h"
#include "tests/support/Frames.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::Frame;
using test::hex;
using testing::HasSubstr;

// A query as controllers send it, with card words and direction in place.
Frame query(const std::string& card, int direction, std::size_t size = 49) {
    // The pokes and the direction byte reach up to offset 45, so size must be at least 46.
    Frame frame(size, 0);
    test::poke(frame, 0,
               "55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 ff ff ff ff ff ff ff ff 00 01 07 00 c0 00 00 10");
    // These two bytes must come back at offsets 24 and 25 of the answer, where ask() looks for
    // them.
    test::poke(frame, 32, "12 34 00 00");
    test::poke(frame, 36, card);
    frame[45] = static_cast<std::uint8_t>(direction);
    return frame;
}

// The high word, then the low word, each with its lowest byte first: 39 30 00 00 is 0x3039, which
// is 12345.
const std::string card12345 = "00 00 00 00 39 30 00 00";

class AreaQuery : public testing::Test {
protected:
    // The members are set up before this body runs, so the site exists when the log is opened; the
    // destructor closes the log before the site goes.
    AreaQuery() { openLogFile("run.log"); }
    ~AreaQuery() override { closeLogFile(); }

    // The answer's result byte, after checking the rest of its bytes.
    std::string ask(const std::string& card, int direction) {
        const auto answer = server().handle(query(card, direction));
        // The text takes the place of the result bytes, so the caller's comparison fails and shows
        // it, and the spans below never reach past a short answer.
        if (!answer || answer->size() != 33)
            return "no answer";
        const Frame bytes{answer->begin(), answer->end()};
        EXPECT_EQ(hex(std::span{bytes}.first(26)), "55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 "
                                                   "ff ff ff ff ff ff ff ff 12 34");
        // These two bytes have no fixed value to compare with; they only must not both be zero.
        EXPECT_NE(hex(std::span{bytes}.subspan(26, 2)), "00 00");
        // What is left is c1, the result, two zeros and the sum of these bytes: c1 + 0b gives cc.
        return hex(std::span{bytes}.subspan(28));
    }

    AreaServer& server() {
        if (!area)
            area.emplace([] { return std::vector<std::string>{}; });
        return *area;
    }

    std::string log() const { return platform::fromCrLf(site.read("run.log")); }

    const test::TestSite site;
    // Declared after site, so the server is destroyed while the site still exists.
    std::optional<AreaServer> area;
};

TEST_F(AreaQuery, ACardGoesInThenOutAndNotTheSameWayTwice) {
    EXPECT_EQ(ask(card12345, 1), "c1 00 00 00 c1");
    EXPECT_EQ(site.read("antiback.ini"), "[pos]\r\n0000012345=2\r\n");
    EXPECT_EQ(ask(card12345, 1), "c1 0b 00 00 cc");
    EXPECT_EQ(ask(card12345, 2), "c1 00 00 00 c1");
    EXPECT_EQ(ask(card12345, 2), "c1 0b 00 00 cc");
    EXPECT_EQ(site.read("antiback.ini"), "[pos]\r\n0000012345=1\r\n");
    // No way uses up passes here, so there is no count to store and the file is never made.
    EXPECT_FALSE(std::filesystem::exists("remain.ini"));

    EXPECT_THAT(log(), HasSubstr("---------------------反潜回及余次服务----------------------\n"));
    EXPECT_THAT(log(), HasSubstr("卡号0000012345 进入 成功,余次=65535\n"));
    EXPECT_THAT(log(), HasSubstr("卡号0000012345 离开 失败,余次=65535\n"));
    EXPECT_THAT(log(), HasSubstr("-----------------------------------------------------------\n"));
}

TEST_F(AreaQuery, ACardWithoutPassesLeftIsRefusedAndKeepsItsPosition) {
    site.write("config.ini", "[common]\nreduce-in=1\n");
    site.write("remain.ini", "[remain]\r\n0000012345=1\r\n");
    EXPECT_EQ(ask(card12345, 1), "c1 00 00 00 c1");
    EXPECT_EQ(site.read("remain.ini"), "[remain]\r\n0000012345=0\r\n");
    // Only the way in is counted, so going out works with 0 passes left and leaves the count
    // alone.
    EXPECT_EQ(ask(card12345, 2), "c1 00 00 00 c1");
    EXPECT_EQ(site.read("remain.ini"), "[remain]\r\n0000012345=0\r\n");

    // The card is at position 1 and may go in as far as its position is concerned, so the refusal
    // 03 comes from the count alone.
    EXPECT_EQ(ask(card12345, 1), "c1 03 00 00 c4");
    EXPECT_EQ(site.read("antiback.ini"), "[pos]\r\n0000012345=1\r\n");
    EXPECT_EQ(site.read("remain.ini"), "[remain]\r\n0000012345=0\r\n");
    EXPECT_THAT(log(), HasSubstr("卡号0000012345 进入 失败,余次=0\n"));
}

// The files cannot hold where the card is, so the log says so; the card passes all the same.
TEST_F(AreaQuery, APassThatTheFilesCannotKeepIsLogged) {
    // A folder of that name keeps the file from being written.
    std::filesystem::create_directory("antiback.ini");
    EXPECT_EQ(ask(card12345, 1), "c1 00 00 00 c1");
    EXPECT_THAT(log(), HasSubstr("错误：写反潜回/余次状态文件失败，卡号0000012345\n"));
}

TEST_F(AreaQuery, TheStateOfAPositionOrAnIdNumberComesFromTheFiles) {
    site.write("antiback.ini", "[pos]\r\n0000000007=3\r\n0000000008=-1\r\n");
    EXPECT_EQ(ask("00 00 00 00 07 00 00 00", 2), "c1 00 00 00 c1");
    // The same way twice is fine at position 3, which a pass does not change.
    EXPECT_EQ(ask("00 00 00 00 07 00 00 00", 2), "c1 00 00 00 c1");
    EXPECT_EQ(ask("00 00 00 00 08 00 00 00", 1), "c1 0b 00 00 cc");
    EXPECT_EQ(ask("00 00 00 00 08 00 00 00", 2), "c1 0b 00 00 cc");
    // An ID number of high word 1 and low word 2, whose check character is 7.
    EXPECT_EQ(ask("01 00 00 00 02 00 00 00", 3), "c1 00 00 00 c1");
    EXPECT_EQ(site.read("antiback.ini"), "[pos]\r\n0000000007=3\r\n0000000008=-1\r\n000000010000000027=1\r\n");
    EXPECT_THAT(log(), HasSubstr("卡号000000010000000027 离开 成功,余次=65535\n"));
}

TEST_F(AreaQuery, OnlyAFrameOfExactly49BytesIsAQuery) {
    // Both sizes still hold the card and the direction, so nothing but the length can turn them
    // away.
    for (const std::size_t size : {48U, 50U}) {
        EXPECT_EQ(server().handle(query(card12345, 1, size)), std::nullopt) << size;
    }
    // A frame of another length is taken for a controller command, and 0xc0 at offset 28 is not
    // one the server knows.
    EXPECT_EQ(test::countOf("不支持的命令字192(0xc0)\n", log()), 2);
    EXPECT_FALSE(std::filesystem::exists("antiback.ini"));
}

} // namespace
} // namespace Q7
