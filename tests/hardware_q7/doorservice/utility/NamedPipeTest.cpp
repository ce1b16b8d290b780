#include "hardware_q7/doorservice/utility/NamedPipe.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "tests/support/Frames.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <future>

#include <unistd.h>

namespace Q7 {
namespace {

using namespace std::chrono_literals;
using test::Frame;
using Answer = std::array<std::uint8_t, CNamedPipe::callAnswerSize>;

// The server end of the service, taking one client: it keeps the request and answers with `answer`.
std::future<Frame> serveOnce(CNamedPipe& pipe, const Frame& answer) {
    return std::async(std::launch::async, [&pipe, answer] {
        Frame request(65'000);
        if (!pipe.waitForClient(5s))
            return Frame{};
        const auto size = pipe.read(request);
        request.resize(size.value_or(0));
        pipe.write(answer);
        pipe.disconnect();
        return request;
    });
}

std::optional<Frame> call(const std::string& server, const Frame& request) {
    Answer answer{};
    const auto size = CNamedPipe::Call(server, "door", request, answer);
    if (!size)
        return std::nullopt;
    return Frame(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(*size));
}

TEST(CNamedPipe, ACallWritesItsRequestAndReadsOneAnswer) {
    const test::TestSite site;
    CNamedPipe pipe;
    ASSERT_TRUE(pipe.Create("door"));
    auto request = serveOnce(pipe, test::text("xxx"));
    EXPECT_EQ(call("127.0.0.1", Frame{1, 2, 3}), test::text("xxx"));
    EXPECT_EQ(request.get(), (Frame{1, 2, 3}));

    auto full = serveOnce(pipe, Frame(2048, 0xA5));
    EXPECT_EQ(call("LocalHost", Frame{4}), Frame(2048, 0xA5));
    full.get();
}

TEST(CNamedPipe, ACallFailsWithoutServerOrWithAnAnswerTooLongForItsArea) {
    const test::TestSite site;
    EXPECT_EQ(call(".", Frame{1}), std::nullopt);

    CNamedPipe pipe;
    ASSERT_TRUE(pipe.Create("door"));
    auto served = serveOnce(pipe, Frame(2049, 1));
    EXPECT_EQ(call(".", Frame{1}), std::nullopt);
    served.get();
}

TEST(CNamedPipe, ACallToAnotherComputerIsLoggedAndSendsNothing) {
    const test::TestSite site;
    openLogFile("run.log");
    CNamedPipe pipe;
    ASSERT_TRUE(pipe.Create("door"));
    EXPECT_EQ(call("192.0.2.9", Frame{1}), std::nullopt);
    EXPECT_FALSE(pipe.waitForClient(100ms));
    closeLogFile();
    EXPECT_THAT(site.read("run.log"), testing::HasSubstr("通信管道：管道服务器192.0.2.9不是本机"));
}

TEST(CNamedPipe, OnlyNamesOfThisComputerCountAsIt) {
    std::array<char, 256> name{};
    ASSERT_EQ(::gethostname(name.data(), name.size() - 1), 0);
    std::string upper = name.data();
    std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });

    for (const std::string& server :
         std::vector<std::string>{"127.0.0.1", "localhost", "LOCALHOST", ".", name.data(), upper})
        EXPECT_TRUE(isThisComputer(server)) << server;
    for (const char* server : {"", "127.0.0.2", "10.0.0.1", "..", "localhost.", "::1x"})
        EXPECT_FALSE(isThisComputer(server)) << server;
}

TEST(CNamedPipe, TheServerEndStopsWaitingWhenTheServiceStops) {
    const test::TestSite site;
    CNamedPipe pipe;
    ASSERT_TRUE(pipe.Create("door"));
    EXPECT_FALSE(CNamedPipe{}.Create("door"));
    serviceRunning = false;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pipe.waitForClient(60s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

} // namespace
} // namespace Q7
