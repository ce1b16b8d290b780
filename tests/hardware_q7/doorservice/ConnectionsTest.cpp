#include "tests/hardware_q7/doorservice/ServiceFixture.h"

#include <charconv>
#include <fstream>

#include <sys/resource.h>

namespace Q7 {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::hex;

using Connections = ServiceFixture;

void limitDescriptors(rlim_t count) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min(count, limit.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
}

TEST_F(Connections, ALinkCheckTellsWhetherRightsWait) {
    start();
    for (const auto& [protocol, file] :
         {std::pair{Peer::udp, u8"权限同步/G-待处理.txt"}, {Peer::tcp, u8"权限同步/G-处理中.txt"}}) {
        site.write(test::utf8(file), "a line");
        const Peer device = join(protocol);
        EXPECT_EQ(checkLink(device), "c9");
        ASSERT_TRUE(checksIn(device, "G"));
        EXPECT_EQ(checkLink(device), "cb");

        ASSERT_TRUE(checksIn(device, "../权限同步/G"));
        EXPECT_EQ(checkLink(device), "c9");

        ASSERT_TRUE(checksIn(device, "G"));
        site.write(test::utf8(file), "");
        EXPECT_EQ(checkLink(device), "c9");
    }
}

TEST_F(Connections, AControllerThatComesBackEndsItsOldConnection) {
    start();
    const Peer bystander = join(Peer::udp);
    const Peer first = join(Peer::udp);
    const Peer second = join(Peer::tcp);
    const Peer third = join(Peer::tcp);
    ASSERT_TRUE(checksIn(bystander, "B") && checksIn(first, "G") && checksIn(second, "G") && checksIn(third, "G"));

    EXPECT_TRUE(second.getsClosed());
    EXPECT_EQ(checkLink(first), "ca");
    EXPECT_EQ(checkLink(bystander), "c9");
    EXPECT_EQ(checkLink(third), "c9");
}

TEST_F(Connections, TheEndOfAReplacedConnectionLeavesItsSuccessorRegistered) {
    start();
    const test::ReservedPort own;
    const Peer tcp = join(Peer::tcp, own.number());
    const std::weak_ptr<SocketBase> replaced = endpointOf(tcp.address());
    const Peer udp = join(Peer::udp, own.number());

    EXPECT_TRUE(tcp.getsClosed());
    EXPECT_TRUE(eventually([&] { return replaced.expired(); }));
    EXPECT_EQ(checkLink(udp), "c9");
    EXPECT_EQ(logCount("警告：来自相同的源地址的连接已经存在"), 1);
}

TEST_F(Connections, AClosedConnectionIsGivenUpAtOnce) {
    start("empty-msg-as-null-msg=0\nrecv-null-max-times=1000000");
    for (const bool isReset : {false, true}) {
        std::optional device{join(Peer::tcp)};
        const std::string remote = device->address();
        const std::weak_ptr<SocketBase> endpoint = endpointOf(remote);
        if (isReset)
            device->resetOnClose();
        device.reset();
        ASSERT_TRUE(eventually([&] { return endpoint.expired(); }));
        EXPECT_EQ(logCount("从地址" + remote + "接收数据=>"), 1);
    }
}

TEST_F(Connections, ConnectionsMayEndFromBothSidesWhileWorkersAnswerThem) {
    start("thread-cnt=4");
    // Other threads of the service may still be opening descriptors of their own, but none of them a TCP socket.
    const auto sockets = test::tcpSocketCount();
    const Frame reports = test::join(std::vector(5, test::prefixed(test::report(4))));
    for (int round = 0; round < 50; ++round) {
        const Peer device = join(Peer::tcp);
        device.send(reports);
        device.resetOnClose();
        if (round % 2 == 0)
            StreamManager::instance().remove(device.address());
    }
    EXPECT_TRUE(eventually([&] { return StreamManager::instance().listText().empty(); }))
        << StreamManager::instance().listText();
    EXPECT_TRUE(eventually([&] { return test::tcpSocketCount() <= sockets; }));
}

std::string reactorType(const char* type) {
    return std::string{"[common]\nsdk-reactor-type="} + type;
}

// The epoll reactor undoes a suspension that the upcall itself makes.
TEST_F(Connections, WithoutDescriptorsTheListenerWaitsAndThenGoesOn) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer and UBSan need descriptors of their own; this runs under ThreadSanitizer";
#endif
    const char* const failure = "accept client fail, error code = 24";
    for (const char* type : {"1", "2"}) {
        start(reactorType(type));
        // Opened while there are descriptors.
        std::ifstream log{test::utf8(u8"log/运行日志.txt")};
        std::string logged;
        const int earlier = logCount(failure);
        const auto failures = [&] {
            log.clear();
            logged.append(std::istreambuf_iterator<char>{log}, {});
            return test::countOf(failure, logged) - earlier;
        };

        // The one descriptor that is left goes to the controller's end.
        const int next = platform::FileDescriptor{::dup(0)}.get();
        limitDescriptors(static_cast<rlim_t>(next) + 1);
        const auto since = std::chrono::steady_clock::now();
        const Peer device = Peer::connect(Peer::tcp, port.number());
        EXPECT_TRUE(eventually([&] { return failures() >= 3; })) << type;
        limitDescriptors(1024);

        EXPECT_EQ(hex(device.receive(1)), "ca") << type;
        EXPECT_LE(failures(), 1 + (std::chrono::steady_clock::now() - since) / 200ms) << type;
        stop();
    }
}

TEST_F(Connections, OnlyEpollHoldsAConnectionWhoseDescriptorSelectCannotWatch) {
    for (const auto& [type, isHeld] : {std::pair{"1", false}, {"2", true}}) {
        start(reactorType(type));
        std::vector<platform::FileDescriptor> filler;
        while (filler.emplace_back(::dup(0)).get() < FD_SETSIZE)
            ASSERT_TRUE(filler.back().isOpen()) << "the service raises its limit above 1024 open files";

        const Peer device = Peer::connect(Peer::tcp, port.number());
        if (isHeld) {
            EXPECT_EQ(hex(device.receive(1)), "ca");
            EXPECT_TRUE(checksIn(device));
        } else {
            EXPECT_TRUE(device.getsClosed());
        }
        EXPECT_EQ(logCount("接收新的连接请求失败"), 1) << type;
        filler.clear();
        EXPECT_TRUE(checksIn(join(Peer::tcp))) << type;
        stop();
    }
}

// The leading number of `text`, and what follows it.
std::pair<std::size_t, std::string_view> numberAtStart(std::string_view text) {
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return {error == std::errc{} ? number : 0, text.substr(static_cast<std::size_t>(end - text.data()))};
}

TEST_F(Connections, TheServiceRaisesItsLimitOfOpenFilesAndSaysHowManyConnectionsFit) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max <= FD_SETSIZE || limit.rlim_max > 65'536)
        GTEST_SKIP() << "this test needs a hard limit between 1025 and 65536 open files";
    const std::string hard = std::to_string(limit.rlim_max);
    const std::size_t hardLimit = limit.rlim_max;
    for (const auto& [type, bound, watched] :
         {std::tuple{"1", "select只能监视小于1024的句柄，打开文件数上限=" + hard, std::size_t{1024}},
          {"2", "打开文件数上限=" + hard, hardLimit}}) {
        limitDescriptors(1024);
        start(reactorType(type));
        ::getrlimit(RLIMIT_NOFILE, &limit);
        EXPECT_EQ(limit.rlim_cur, limit.rlim_max) << type;

        const std::string log = site.runLog();
        const std::string_view opening = "可同时保持约";
        const std::size_t at = log.find(opening);
        ASSERT_NE(at, std::string::npos) << type;
        const auto [held, rest] = numberAtStart(std::string_view{log}.substr(at + opening.size()));
        const std::string middle = "个TCP连接(" + bound + "，已打开";
        ASSERT_TRUE(rest.starts_with(middle)) << type << ": " << rest.substr(0, 200);
        const auto [open, end] = numberAtStart(rest.substr(middle.size()));
        ASSERT_TRUE(end.starts_with("个)\r\n")) << type;
        EXPECT_LT(end.find("begin to run reactor event loop"), end.find('\n', 5)) << "the next line";

        // Room for the open files and for a few that come and go.
        EXPECT_GT(open, 3U) << type;
        EXPECT_LE(held + open, watched - 16) << type;
        EXPECT_GE(held + open, watched - 64) << type;
        stop();
        site.write(test::utf8(u8"log/运行日志.txt"), "");
    }
}

TEST_F(Connections, EachPackageOnTcpBringsTheModeOfTheHour) {
    start("[common]\nmode-switch-begin1=100\nmode-switch-end1=200\nmode-switch1=1\n"
          "mode-switch-begin2=150\nmode-switch-end2=300\nmode-switch2=258\nmode-switch3=3");
    const Peer admin = Peer::listeningAt(port.ownLoopbackIp(), 65534);
    const Peer device = join(Peer::tcp);
    ASSERT_TRUE(checksIn(join(Peer::udp)));

    const platform::Time midnight = test::saturdayMorning - (7h + 5min + 30s);
    for (const auto& [second, mode] : {std::pair{100, "01"}, {99, "03"}, {200, "01"}, {300, "02"}, {301, "03"}}) {
        platform::setClock(midnight + std::chrono::seconds{second});
        ASSERT_TRUE(checksIn(device));
        EXPECT_THAT(hex(admin.receive()), testing::MatchesRegex(std::string{"(55 aa ){8}(ff ){16}1a "} + mode));
    }
}

TEST_F(Connections, AWindowWithoutAModeIsNotOutside) {
    start("[common]\nmode-switch-end2=0\nmode-switch3=3");
    platform::setClock(test::saturdayMorning);
    const Peer device = join(Peer::tcp);
    ASSERT_TRUE(checksIn(device));
    ASSERT_EQ(checkLink(device), "c9");
    EXPECT_EQ(logCount(":65534"), 0);
}

} // namespace
} // namespace Q7
