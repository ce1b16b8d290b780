#include "hardware_q7/doorservice/utility/ServiceLog.h"

#include "hardware_q7/doorservice/utility/FunctionTrace.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <thread>

namespace Q7 {
namespace {

using platform::formatText;
using test::utf8;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

class RunLog : public testing::Test {
protected:
    RunLog() {
        platform::setClock(test::saturdayMorning);
        testing::internal::CaptureStdout();
    }
    ~RunLog() override {
        closeLogFile();
        testing::internal::GetCapturedStdout();
    }

    static std::string takeConsole() {
        std::string text = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return text;
    }

    // A failure that is reported while the console is captured would not be seen.
    void TearDown() override { std::cerr << (HasFailure() ? takeConsole() : ""); }

    const test::TestSite site;
    const int thread = platform::currentThreadId();
    const std::string prefix = formatText("03-09 07:05:30 %5d ", thread);
    const std::string closing = "2024-03-09 07:05:30 $$$$$$日志文件关闭$$$$$$$\r\n";
};

TEST_F(RunLog, TheFileGetsGbkWhileItIsOpenAndTheConsoleAlwaysUtf8) {
    site.write(utf8(u8"log/运行日志.txt"), "earlier\r\n");
    serviceLog("before\n");
    ASSERT_EQ(openLogFile(".\\log\\运行日志.txt"), 0);
    serviceLog("门%d\n", 1);
    closeLogFile();
    serviceLog("after\n");

    EXPECT_EQ(takeConsole(), prefix + "before\n" + prefix + utf8(u8"门1\n") + prefix + "after\n");
    const std::string file = site.read(utf8(u8"log/运行日志.txt"));
    const std::string start =
        "earlier\r\n2024-03-09 07:05:30 " + std::string(59, '=') + "\r\n" +
        formatText("2024-03-09 07:05:30 [%06d] Open log file name = .\\log\\运行日志.txt，进程ID=%d\r\n"
                   "2024-03-09 07:05:30 [%06d] kovex sdk build=9012 time=",
                   thread, platform::currentProcessId(), thread);
    ASSERT_THAT(file, StartsWith(start));
    EXPECT_EQ(file.substr(start.size() + std::size("Jul 13 2023 13:13:07") - 1), "\r\n" + prefix + "门1\r\n" + closing);
}

TEST_F(RunLog, ALongMessageIsCutInTheFileOnly) {
    openLogFile("run.txt");
    serviceLog("%s\n", std::string(2000, 'x').c_str());
    EXPECT_EQ(takeConsole(), prefix + std::string(2000, 'x') + '\n');
    EXPECT_THAT(site.read("run.txt"), EndsWith(prefix + std::string(1023, 'x')));
}

TEST_F(RunLog, AFileBeginsAgainOnlyOnceItIsBeyondTheLimit) {
    site.write("config.ini", "[options]\nlog-file-max-size=1");
    openLogFile("run.txt");
    const auto bannerSize = std::filesystem::file_size("run.txt");
    closeLogFile();
    std::filesystem::resize_file("run.txt", 1'048'576 - bannerSize);
    openLogFile("run.txt");

    serviceLog("at the limit\n");
    EXPECT_GT(std::filesystem::file_size("run.txt"), 1'048'576U);
    serviceLog("beyond it\n");
    EXPECT_EQ(site.read("run.txt").substr(bannerSize), prefix + "beyond it\r\n");
}

TEST_F(RunLog, TheDefaultLimitDoesNotOverflow) {
    EXPECT_EQ(logSizeLimit(), 16'106'127'360U);
}

TEST_F(RunLog, AFailedOpeningLeavesTheEarlierFileClosed) {
    openLogFile("run.txt");
    EXPECT_EQ(openLogFile("missing\\run.txt"), -1);
    serviceLog("nowhere\n");
    EXPECT_THAT(site.read("run.txt"), EndsWith(closing));
}

TEST_F(RunLog, LinesOfManyThreadsStayWholeWhileTheFileClosesAndOpens) {
    openLogFile("run.txt");
    {
        std::vector<std::jthread> writers(4);
        for (std::jthread& writer : writers) {
            writer = std::jthread{[] {
                for (int line = 0; line < 200; ++line)
                    serviceLog("<门>\n");
            }};
        }
        for (int count = 0; count < 50; ++count)
            openLogFile("run.txt");
    }
    takeConsole();

    const std::string file = site.read("run.txt");
    const auto lines = platform::split(file, "\n");
    const auto isWhole = testing::Matches(testing::MatchesRegex("03-09 07:05:30 +[0-9]+ <..>\r"));
    EXPECT_EQ(std::ranges::count_if(lines, [&](std::string_view line) { return isWhole(std::string{line}); }), 800);
}

TEST_F(RunLog, AFunctionTraceMarksStartAndStop) {
    { const FunctionTrace trace{"Worker::svc", 42}; }
    const std::string rest =
        formatText(" called, threadId=%d,name=Worker::svc,file=doorservice/services,line=42\n", thread);
    EXPECT_EQ(takeConsole(), prefix + "function start" + rest + prefix + "function stop " + rest);
}

TEST_F(RunLog, ADebugLineIsCutAndGoesOnlyToStandardError) {
    openLogFile("run.txt");
    testing::internal::CaptureStderr();
    debugPrint("%s", std::string(12'000, 'x').c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(10'200, 'x') + "\r\n");
    EXPECT_THAT(site.read("run.txt") + takeConsole(), Not(HasSubstr("xx")));
}

} // namespace
} // namespace Q7
