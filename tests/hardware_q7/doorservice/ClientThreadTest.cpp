#include "hardware_q7/doorservice/idcard/IdCardReport.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "platform/File.h"
#include "tests/hardware_q7/doorservice/ServiceFixture.h"
#include "tests/hardware_q7/doorservice/idcard/FakeReader.h"
#include "tests/hardware_q7/doorservice/idcard/PhotoFixture.h"

namespace Q7 {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

constexpr const char* recordFiles = "[common]\nsave-type=0\n[data]\nformat=txt\ndatadir=rec\\\n";
constexpr const char* readerThread = "name=BizHandler::ClientThread";

class LocalReads : public ServiceFixture {
protected:
    // The first record stored: its number, its info and its verdict.
    std::string firstRecord() const {
        if (!std::filesystem::exists("rec"))
            return {};
        std::vector<std::filesystem::path> files{std::filesystem::directory_iterator{"rec"}, {}};
        std::ranges::sort(files);
        const std::string content = platform::fromCrLf(site.read(files.front()));
        const auto fields = platform::split(platform::split(content, "\n").front(), "\t");
        return fields.size() > 11
                   ? std::string{fields[6]} + " " + std::string{fields[10]} + " " + std::string{fields[11]}
                   : std::string{};
    }

    std::chrono::steady_clock::duration timeToStop() {
        const auto asked = std::chrono::steady_clock::now();
        stop();
        return std::chrono::steady_clock::now() - asked;
    }
};

TEST_F(LocalReads, ACardOnTheReaderIsJudgedAndKeptWithItsPhotoAndTheReadsAreCountedFromZero) {
    test::installFakeReader();
    test::scriptReader(site, "open=1001\nsamid=1001\ncard=1\n");
    test::putCard(site, test::residentCard());
    serveHostIdCardFunctions(); // as the module does when it is loaded
    start(std::string{"\n[port]\nservice-enabled=1\nfix=1001\n"} + recordFiles);
    ASSERT_TRUE(logs("第1个本地读证："));
    stop();
    withdrawHostIdCardFunctions();

    const std::string log = site.runLog();
    EXPECT_THAT(log, HasSubstr("第0个本地读证：\r\n"));
    EXPECT_LT(log.find("第0个本地读证："), log.find("第1个本地读证："));
    EXPECT_THAT(log, HasSubstr("信息 = 端口1001-端口1001, 姓名 = 张三, 卡号 = 11010119900101123X\r\n"));
    EXPECT_EQ(firstRecord(), "11010119900101123X 端口1001-端口1001 无");
    EXPECT_EQ(site.read("img/11010119900101123X.bmp"), test::expectedBitmap());
    EXPECT_EQ(site.read("id.bmp"), test::expectedBitmap());
}

TEST_F(LocalReads, ReadingStartsSoonAfterThePortIsSetInTheRunningService) {
    test::installFakeReader();
    test::scriptReader(site, "open=1001\nsamid=1001\ncard=1\n");
    test::putCard(site, test::residentCard());
    start(std::string{"\n[port]\nservice-enabled=1\n"} + recordFiles);
    ASSERT_TRUE(logs(readerThread));
    EXPECT_TRUE(test::readerCalls(site).empty());

    const auto set = std::chrono::steady_clock::now();
    ASSERT_TRUE(writeSetting(IniFile::service, "port", "fix", 1001));
    ASSERT_TRUE(test::eventually([&] { return !test::readerCalls(site).empty(); }));
    // An idle reader looks every 500 ms, and this test sets the port just as it has begun a pause; the rest is room
    // for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - set, 1000ms);
    EXPECT_TRUE(logs("第0个本地读证："));
}

TEST_F(LocalReads, WithoutTheLibrariesTheServiceServesOn) {
    start(std::string{"\n[port]\nservice-enabled=1\nfix=1001\n"} + recordFiles);
    ASSERT_TRUE(logs(readerThread));
    EXPECT_TRUE(checksIn(join(Peer::udp)));
    stop();
    EXPECT_THAT(site.runLog(), Not(HasSubstr("本地读证")));
}

TEST_F(LocalReads, AStopEndsThePauseAfterAFailedOpen) {
    test::installFakeReader();
    test::scriptReader(site, "samid=1001\n"); // no port opens
    start(std::string{"\n[port]\nservice-enabled=1\nfix=1001\n"} + recordFiles);
    ASSERT_TRUE(test::eventually([&] { return test::readerCalls(site).size() >= 4; })); // the failed open
    // The maintenance thread looks for the stop once a second; the reader's pause would take five.
    EXPECT_LT(timeToStop(), 2500ms);
}

TEST_F(LocalReads, WithoutServiceEnabledThereIsNoReader) {
    test::installFakeReader();
    test::scriptReader(site, "open=1001\nsamid=1001\ncard=1\n");
    test::putCard(site, test::residentCard());
    start(std::string{"\n[port]\nfix=1001\n"} + recordFiles);
    EXPECT_TRUE(checksIn(join(Peer::udp)));
    stop(); // which would have ended a reader that ran
    EXPECT_THAT(site.runLog(), Not(HasSubstr(readerThread)));
    EXPECT_TRUE(test::readerCalls(site).empty());
}

} // namespace
} // namespace Q7
