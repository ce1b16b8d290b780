/*
 * Starts the real server as a child process, opens 5000 TCP connections to it and checks one byte
 * exchange on each, then the shutdown. The fixture writes the site's configuration before the
 * server starts, and the test then lowers and raises its own file limit around that start. One
 * poll loop gathers the bytes of all connections at three points: after connecting, after sending
 * a check and after the stop signal. Each result is judged by counting the connections whose bytes
 * equal the expected frame exactly.
 */
#include "platform/FileDescriptor.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Frames.h"
#include "tests/support/Peer.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <csignal>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

// A large site on TCP, against the real program: thousands of controllers connected at once.
namespace {

using namespace std::chrono_literals;
using platform::FileDescriptor;
using test::ChildProcess;
using test::Frame;
using test::utf8;
using Clock = std::chrono::steady_clock;

constexpr int controllerCount = 5000;

rlimit fileLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return limit;
}

// Changes the soft limit alone, since an unprivileged process cannot raise a lowered hard limit
// again. It returns void because ASSERT_EQ needs that, and a failure here leaves only this helper,
// not the calling test.
void setSoftFileLimit(rlim_t soft) {
    rlimit limit = fileLimit();
    limit.rlim_cur = soft;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
}

// Keeps the test's own limit as it was.
class FileLimitGuard {
public:
    FileLimitGuard() : kept{fileLimit()} {}
    ~FileLimitGuard() { ::setrlimit(RLIMIT_NOFILE, &kept); }
    FileLimitGuard(const FileLimitGuard&) = delete;
    FileLimitGuard& operator=(const FileLimitGuard&) = delete;

private:
    rlimit kept;
};

// Reads every connection until it has brought `expected` bytes, or ended, or `patience` is over; gives what each
// brought.
std::vector<Frame> receiveFromAll(const std::vector<FileDescriptor>& connections, std::size_t expected,
                                  std::chrono::seconds patience = test::patience) {
    std::vector<Frame> received(connections.size());
    std::vector<bool> ended(connections.size());
    std::vector<pollfd> waiting(connections.size());
    const auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
        std::size_t open = 0;
        for (std::size_t at = 0; at < connections.size(); ++at) {
            const bool isWaiting = !ended[at] && received[at].size() < expected;
            // poll skips a negative descriptor and sets its revents to 0, so finished connections
            // keep their index without waking the loop.
            waiting[at] = {isWaiting ? connections[at].get() : -1, POLLIN, 0};
            open += isWaiting ? 1 : 0;
        }
        if (open == 0)
            break;
        // A timeout or an error only leads back to the deadline check, at most about 100 ms later.
        if (::poll(waiting.data(), waiting.size(), 100) <= 0)
            continue;
        for (std::size_t at = 0; at < connections.size(); ++at) {
            if ((waiting[at].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            // The buffer is larger than the single byte the test expects, so surplus bytes are
            // kept too and make the exact comparison fail.
            std::array<std::uint8_t, 64> bytes{};
            const ssize_t size = ::recv(connections[at].get(), bytes.data(), bytes.size(), MSG_DONTWAIT);
            ended[at] = size <= 0;
            // recv gives -1 on error; raising that to 0 keeps the end of the range from falling
            // before its start.
            received[at].insert(received[at].end(), bytes.begin(), bytes.begin() + std::max<ssize_t>(size, 0));
        }
    }
    return received;
}

std::size_t countOf(const std::vector<Frame>& received, const Frame& bytes) {
    return static_cast<std::size_t>(std::ranges::count(received, bytes));
}

class ManyControllers : public testing::Test {
protected:
    ManyControllers() {
        site.write("config/static.ini", "[q7]\nenable-sync-msg-handler=1\n");
        site.write("config.ini",
                   port.serviceSettings() + "[common]\nsdk-reactor-type=2\nsave-type=0\n[tts]\nenabled=0\n");
    }

    std::vector<std::string> serveCommand() const {
        return {test::buildFolder() / "bin/q7host", "--dir", site.path(), "serve"};
    }

    int logCount(std::string_view text) const { return test::countOf(text, site.runLog()); }

    const test::TestSite site;
    const test::ReservedPort port;
    // Empty until the test starts it, so that the limit can be lowered first. Declared last, it is
    // destroyed before the site and port it uses.
    std::optional<ChildProcess> server;
};

TEST_F(ManyControllers, FiveThousandOnTcpAreGreetedAndAnsweredOnEpollFromASoftLimitOf1024) {
    const FileLimitGuard keptLimit;
    const rlim_t hardLimit = fileLimit().rlim_max;
    // The margin of 1000 leaves room for other open files: a hard limit of 4096 skips the test,
    // 6000 runs it.
    if (hardLimit < controllerCount + 1000)
        GTEST_SKIP() << "this test needs a hard limit of at least " << controllerCount + 1000 << " open files";

    // The service inherits the soft limit that a site's start script usually leaves it.
    setSoftFileLimit(1024);
    server.emplace(serveCommand(), ChildProcess::Options{"/", std::nullopt});
    // The child already has its copy of the low limit, so this raises only the test's own, which
    // needs a descriptor for each connection.
    setSoftFileLimit(hardLimit);
    ASSERT_TRUE(test::eventually([&] { return test::countOf(utf8(u8"服务启动完成"), server->outputSoFar()) >= 1; }))
        << server->outputSoFar();
    // The text holds the hard limit's number, so a log entry naming 1024 would not match.
    const std::string room = "个TCP连接(打开文件数上限=" + std::to_string(hardLimit) + "，已打开";
    EXPECT_EQ(logCount(room), 1) << "the limit is raised to the hard one";

    std::vector<FileDescriptor> controllers;
    for (int count = 0; count < controllerCount; ++count)
        controllers.push_back(test::connectedSocket(test::Peer::tcp, port.ownLoopbackIp(), port.number()));
    EXPECT_EQ(countOf(receiveFromAll(controllers, 1), Frame{0xCA}), controllers.size()) << "each is greeted";

    for (const FileDescriptor& controller : controllers) {
        const Frame check = test::prefixed({0xC9});
        // MSG_NOSIGNAL turns a connection closed by the server into a failed assertion instead of
        // a SIGPIPE that would kill the test.
        ASSERT_EQ(::send(controller.get(), check.data(), check.size(), MSG_NOSIGNAL), std::ssize(check));
    }
    EXPECT_EQ(countOf(receiveFromAll(controllers, 1), Frame{0xC9}), controllers.size()) << "each check is answered";
    EXPECT_EQ(logCount("接收新的连接请求失败"), 0);

    // Taken before the signal, so that the five seconds cover the whole shutdown.
    const auto signalled = Clock::now();
    server->signal(SIGTERM);
    const auto run = server->wait();
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_LT(Clock::now() - signalled, 5s);
    EXPECT_EQ(countOf(receiveFromAll(controllers, 1), Frame{}), controllers.size()) << "the stop ends each connection";
}

} // namespace
