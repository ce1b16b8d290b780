#include "tests/hardware_q7/doorservice/ServiceFixture.h"

namespace Q7 {
namespace {

using namespace std::chrono_literals;
using test::bytes;
using test::hex;
using test::prefixed;
using test::report;
using test::text;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class Receiving : public ServiceFixture {
protected:
    void startSaving(const std::string& settings = "") { start("save-package=1\n" + settings); }

    // In the order of their dispatch.
    std::vector<Frame> savedPackages() const {
        std::vector<Frame> packages;
        for (int number = 1;; ++number) {
            const std::string package = site.read(platform::formatText("xml/msg-%08d.bin", number));
            if (package.empty())
                return packages;
            packages.push_back(text(package));
        }
    }

    // Returns when the service has done all that it can with the bytes.
    void deliver(const Peer& peer, const Frame& bytes) const {
        const char* const lastLine = "第1次处理缓冲区=>结束";
        const int before = logCount(lastLine);
        peer.send(bytes);
        ASSERT_TRUE(logs(lastLine, before + 1));
    }

    // Gives a peer whose link checks are all in the log.
    Peer joinByUdp() const {
        Peer peer = join(Peer::udp);
        EXPECT_TRUE(test::eventually([&] { return logCount("=>结束") == logCount("=>开始"); }));
        return peer;
    }

    const Frame probe = report(4, "1|||||"); // what checksIn sends
};

TEST_F(Receiving, ATruncatedDatagramHoldsUpNobody) {
    platform::setClock(test::saturdayMorning);
    startSaving();
    const Peer broken = joinByUdp();
    const Peer other = joinByUdp();

    deliver(broken, bytes("c8 02 ff ff"));
    EXPECT_EQ(checkLink(broken), "c9");

    broken.send(bytes("c8 63 00 03 00 00 00 00 61"));
    EXPECT_TRUE(checksIn(other));
    broken.send(text("bc"));
    EXPECT_TRUE(checksIn(other));
    EXPECT_THAT(savedPackages(), ElementsAre(probe, report(99, "abc"), probe));
}

// The loop takes waiting datagrams one after another without asking which handles are ready; a socket found empty
// then is no failure.
TEST_F(Receiving, ABurstOfDatagramsIsServedInOrderAndItsEndIsNoFailure) {
    startSaving();
    const Peer device = joinByUdp();
    const Peer other = joinByUdp();
    const std::size_t before = savedPackages().size();
    testing::internal::CaptureStderr();
    std::vector<Frame> sent;
    for (int number = 0; number < 20; ++number)
        device.send(sent.emplace_back(report(4, platform::formatText("9%02d|||||", number))));
    other.send(probe);
    EXPECT_TRUE(checksIn(device));
    EXPECT_TRUE(test::eventually([&] { return savedPackages().size() == before + sent.size() + 2; }));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), Not(HasSubstr("handle_input")));
    std::vector<Frame> ofDevice = savedPackages();
    std::erase(ofDevice, probe);
    EXPECT_EQ(ofDevice, sent);
}

TEST_F(Receiving, TheRestOfADatagramWaitsOneSecondHoweverOftenItsSenderSpeaks) {
    platform::setClock(test::saturdayMorning);
    startSaving();
    const Peer device = joinByUdp();
    deliver(device, bytes("c8 02 01 00"));
    platform::setClock(test::saturdayMorning + 900ms);
    deliver(device, bytes("c9"));
    platform::setClock(test::saturdayMorning + 1001ms);
    EXPECT_TRUE(checksIn(device));
    EXPECT_THAT(savedPackages(), ElementsAre(probe));

    // It also goes when its sender never comes back.
    device.send(bytes("c8 02 02 00"));
    ASSERT_TRUE(logs("收到4字节", 2));
    EXPECT_TRUE(test::eventually([&, time = platform::now()]() mutable {
        platform::setClock(time += 1s);
        return logCount("C8020200") == 1;
    }));
}

TEST_F(Receiving, OversizedAndEmptyDatagramsAreOnlyLogged) {
    startSaving("recv-null-max-times=1");
    const Peer device = join(Peer::udp);
    device.send(Frame(2049, '1'));
    device.send({});
    device.send({});
    EXPECT_TRUE(checksIn(device));
    EXPECT_THAT(savedPackages(), ElementsAre(probe));
    EXPECT_THAT(site.runLog(), testing::ContainsRegex("未收到任何数据.1次..*关闭通信句柄.*未读到数据2次后恢复正常"));
}

TEST_F(Receiving, PackagesSurviveTheCutsOfAStreamAndARunOfLinkChecksIsAnsweredOnce) {
    startSaving();
    const Peer device = join(Peer::tcp);
    const Frame block = test::idCardBlock("1");
    deliver(device, bytes("00 00"));
    deliver(device, test::join({bytes("00 0a"), text("01234")}));
    deliver(device, test::join({text("56789"), block, prefixed({0xC9}), prefixed({0xC9})}));
    EXPECT_EQ(hex(device.receive(1)), "c9");

    // What cannot be understood costs only itself.
    deliver(device, bytes("01 02 03 04 05"));
    EXPECT_TRUE(checksIn(device));
    EXPECT_THAT(savedPackages(), ElementsAre(text("0123456789"), Frame(block.begin(), block.end() - 1), probe));
    EXPECT_THAT(site.runLog(), testing::ContainsRegex("无法解析消息.* 0102030405"));
}

TEST_F(Receiving, PackagesBeyondTheLimitOfATurnWaitForTheNext) {
    startSaving("max-cache-package-count=1");
    std::vector<Frame> sent;
    for (const auto protocol : {Peer::udp, Peer::tcp}) {
        std::optional device{join(protocol)};
        Frame burst;
        for (int index = 0; index < 25; ++index) {
            sent.push_back(report(99, std::to_string(index)));
            burst = test::join({burst, protocol == Peer::tcp ? prefixed(sent.back()) : sent.back()});
        }
        device->send(burst);
        device->sendPackage(sent.emplace_back(text("0123456789")));
        device.reset();
        EXPECT_TRUE(test::eventually([&] { return savedPackages() == sent; })) << protocol;
    }
    EXPECT_EQ(logCount("第3次处理缓冲区"), 0);
}

TEST_F(Receiving, TestFilesReplaceTheNextReceiveUnlessEmpty) {
    startSaving();
    const Peer device = joinByUdp();
    site.write("socket-msg.txt", "c8 63 00 01\r\n00 00 00 00 41 \r\n");
    deliver(device, text("replaced"));
    site.write("socket-msg.txt", "c9");
    site.write("socket-msg.bin", "0123456789");
    deliver(device, text("replaced"));
    site.write("socket-msg.bin", "");
    EXPECT_TRUE(checksIn(device));
    EXPECT_THAT(savedPackages(), ElementsAre(report(99, "A"), text("0123456789"), probe));
}

TEST_F(Receiving, TheCountOfPackagesGoesOnFromTheLastRun) {
    start("package-sequence=98");
    const Peer device = join(Peer::udp);
    ASSERT_TRUE(checksIn(device) && checksIn(device) && checksIn(device));
    EXPECT_EQ(logCount("第101个网络消息包：(len=14)"), 1);
    EXPECT_TRUE(test::eventually(
        [&] { return site.read("config.ini").find("\npackage-sequence=100\n") != std::string::npos; }));
    EXPECT_TRUE(std::filesystem::is_empty("xml"));
}

TEST_F(Receiving, AnswerFramesAreKeptOnlyWhileTheyAreAwaited) {
    startSaving();
    const Peer device = join(Peer::tcp);
    const auto endpoint = endpointOf(device.address());
    device.sendPackage(test::answerFrame(0x11));
    ASSERT_EQ(checkLink(device), "c9");

    endpoint->awaitAnswers(device.address());
    const Frame largest = test::answerFrame(3, 1, Frame(1959));
    device.sendPackage(test::answerFrame(3, 1, Frame(1960)));
    device.sendPackage(largest);
    ASSERT_EQ(checkLink(device), "c9");

    const AnswerRecord record = endpoint->popAnswer(device.address()).value();
    EXPECT_EQ(record.data, test::join({Frame(56), largest}));
    EXPECT_EQ(record.source, device.address());
    EXPECT_FALSE(endpoint->popAnswer(device.address()));
    EXPECT_THAT(savedPackages(), testing::IsEmpty());
}

// The proxy may look at any moment: it must find the answers of one write all there or none of them.
TEST_F(Receiving, AnswerFramesThatCameTogetherAreKeptAtOnce) {
    start();
    const Peer device = join(Peer::tcp);
    const auto endpoint = endpointOf(device.address());
    ASSERT_EQ(checkLink(device), "c9");
    endpoint->awaitAnswers(device.address());
    Frame burst;
    constexpr int count = 50;
    for (std::uint8_t sequence = 1; sequence <= count; ++sequence)
        burst = test::join({burst, prefixed(test::answerFrame(0x11, 1, {}, sequence))});
    device.send(burst);

    std::optional<AnswerRecord> first;
    for (const auto deadline = std::chrono::steady_clock::now() + 5s;
         !first && std::chrono::steady_clock::now() < deadline;)
        first = endpoint->popAnswer(device.address());
    ASSERT_TRUE(first);
    int taken = 1;
    while (endpoint->popAnswer(device.address()))
        ++taken;
    EXPECT_EQ(taken, count);
}

TEST_F(Receiving, AnHttpSwipeGetsTheTestersAnswer) {
    startSaving();
    site.write("http-test.ini", "[response]\n77=ok\\r\\n錦n");
    for (const auto protocol : {Peer::udp, Peer::tcp}) {
        const Peer device = join(protocol);
        device.send(text("GET /?card=77%7C1 HTTP/1.1\r\n\r\n"));
        EXPECT_EQ(device.receive(7), text("ok\r\n錦n"));
        ASSERT_EQ(checkLink(device), "c9");
    }
    EXPECT_THAT(savedPackages(), ElementsAre(text("77|1"), text("77|1")));
}

} // namespace
} // namespace Q7
