#include "hardware_q7/doorservice/utility/ServiceLog.h"

#include "hardware_q7/doorservice/utility/FunctionTrace.h"
#include "platform/File.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <atomic>
#include <map>
#include <mutex>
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

// Opening, closing and switching the console wait for a moment when no line is queued, which a crowd of threads
// that log without pause seldom leaves. Counted in lines: the writers give up after many, so that a turn that never
// comes ends the test as a failure rather than hanging it.
TEST_F(RunLog, ATurnComesSoonWhileManyThreadsLogWithoutPause) {
    constexpr int giveUpAfter = 300'000;
    openLogFile("run.txt");
    std::atomic<int> written = 0;
    std::atomic<bool> isDone = false;
    int mostDuringATurn = 0;
    {
        std::vector<std::jthread> writers(std::max(8U, 2 * std::thread::hardware_concurrency()));
        for (std::jthread& writer : writers) {
            writer = std::jthread{[&] {
                while (!isDone && written < giveUpAfter) {
                    serviceLog("<门>\n");
                    ++written;
                }
            }};
        }
        for (int turn = 0; turn < 20; ++turn) {
            const int before = written;
            if (turn % 2 == 0)
                openLogFile("run.txt");
            else
                writeConsoleInBlocks(turn % 4 == 1);
            mostDuringATurn = std::max(mostDuringATurn, written - before);
        }
        isDone = true;
        writeConsoleInBlocks(false);
    }
    takeConsole();
    EXPECT_LT(mostDuringATurn, 20'000);
}

// A line shows the clock's time when it was logged, also once the clock has been set back; lines that were held up
// on their way to the queue alone show the time of the line before them.
TEST_F(RunLog, ALineLoggedAfterTheClockWasSetBackShowsTheClocksTime) {
    openLogFile("run.txt");
    platform::setClock(test::saturdayMorning + std::chrono::hours{1});
    serviceLog("ahead\n");
    platform::setClock(test::saturdayMorning);
    serviceLog("back\n");
    EXPECT_THAT(site.read("run.txt"),
                EndsWith(formatText("03-09 08:05:30 %5d ahead\r\n", thread) + prefix + "back\r\n"));
    EXPECT_EQ(takeConsole(), formatText("03-09 08:05:30 %5d ahead\n", thread) + prefix + "back\n");
}

// What a worker logs for one swipe, in GBK, with the blank line at its end.
const std::vector<std::string> swipeMessages{
    "处理线程：消息队列中等待处理的消息数量=0,线程数=4\n",
    "处理线程：开始处理消息\n",
    "消息解析结果：姓名=持卡人7,卡号=1000000007\n",
    "网络通信：发送数据 127.0.0.1:34754\n",
    "处理线程：结束处理消息\n\n",
};

// The lines by the thread in their prefix; a line without a prefix goes with the one before it.
std::map<std::string, std::vector<std::string>> linesByThread(std::string_view text) {
    std::map<std::string, std::vector<std::string>> lines;
    std::string thread;
    text.remove_suffix(text.ends_with('\n') ? 1 : 0);
    for (const std::string_view line : platform::split(text, "\n")) {
        if (line.starts_with("03-09 07:05:30 "))
            thread = std::string{line.substr(0, 21)};
        lines[thread].emplace_back(line);
    }
    return lines;
}

TEST_F(RunLog, EachThreadsLinesKeepTheirBytesAndTheirOrderAmongOthers) {
    openLogFile("run.txt");
    const std::size_t bannerSize = site.read("run.txt").size();
    std::mutex idLock;
    std::vector<int> ids;
    {
        std::vector<std::jthread> workers(4);
        for (std::jthread& worker : workers) {
            worker = std::jthread{[&] {
                {
                    const std::lock_guard guard{idLock};
                    ids.push_back(platform::currentThreadId());
                }
                for (int swipe = 0; swipe < 100; ++swipe) {
                    for (const std::string& message : swipeMessages)
                        serviceLog("%s", message.c_str());
                }
            }};
        }
    }
    const std::string file = site.read("run.txt").substr(bannerSize);
    EXPECT_EQ(platform::replaceAll(platform::fromCrLf(file), "\n", "\r\n"), file);
    const auto inFile = linesByThread(platform::fromCrLf(file));
    const auto onConsole = linesByThread(takeConsole());

    ASSERT_EQ(ids.size(), 4U);
    for (const int id : ids) {
        const std::string own = formatText("03-09 07:05:30 %5d ", id);
        std::vector<std::string> lines;
        std::vector<std::string> console;
        for (int count = 0; count < 100; ++count) {
            lines.insert(lines.end(), {
                                          own + "处理线程：消息队列中等待处理的消息数量=0,线程数=4",
                                          own + "处理线程：开始处理消息",
                                          own + "消息解析结果：姓名=持卡人7,卡号=1000000007",
                                          own + "网络通信：发送数据 127.0.0.1:34754",
                                          own + "处理线程：结束处理消息",
                                          "",
                                      });
            console.insert(console.end(), {
                                              own + utf8(u8"处理线程：消息队列中等待处理的消息数量=0,线程数=4"),
                                              own + utf8(u8"处理线程：开始处理消息"),
                                              own + utf8(u8"消息解析结果：姓名=持卡人7,卡号=1000000007"),
                                              own + utf8(u8"网络通信：发送数据 127.0.0.1:34754"),
                                              own + utf8(u8"处理线程：结束处理消息"),
                                              "",
                                          });
        }
        EXPECT_EQ(inFile.at(own), lines);
        EXPECT_EQ(onConsole.at(own), console);
    }
}

TEST_F(RunLog, EachLineIsInTheFileWhenItsCallReturns) {
    openLogFile("run.txt");
    std::atomic<int> missing = 0;
    {
        std::vector<std::jthread> writers(4);
        for (std::size_t writer = 0; writer < writers.size(); ++writer) {
            writers[writer] = std::jthread{[&, writer] {
                for (int line = 0; line < 100; ++line) {
                    const std::string text = formatText("<%zu:%d>", writer, line);
                    serviceLog("%s\n", text.c_str());
                    const bool isThere =
                        platform::readFile("run.txt").value_or("").find(text + "\r\n") != std::string::npos;
                    missing += isThere ? 0 : 1;
                }
            }};
        }
    }
    EXPECT_EQ(missing, 0);
}

TEST_F(RunLog, AConsoleInBlocksGetsEveryLineInOrderByTheEnd) {
    openLogFile("run.txt");
    writeConsoleInBlocks(true);
    serviceLog("门%d\n", 1);
    EXPECT_THAT(site.read("run.txt"), EndsWith(prefix + "门1\r\n"));
    {
        const std::jthread other{[] { serviceLog("other\n"); }};
    }
    serviceLog("%s\n", std::string(1030, 'z').c_str());
    writeConsoleInBlocks(false);
    serviceLog("after\n");

    const std::string console = takeConsole();
    EXPECT_THAT(console, StartsWith(prefix + utf8(u8"门1\n")));
    EXPECT_THAT(console, HasSubstr(" other\n"));
    EXPECT_THAT(console, EndsWith("other\n" + prefix + std::string(1030, 'z') + "\n" + prefix + "after\n"));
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
