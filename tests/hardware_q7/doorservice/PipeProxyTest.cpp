#include "platform/NamedPipe.h"
#include "tests/hardware_q7/doorservice/ServiceFixture.h"

namespace Q7 {
namespace {

using namespace std::chrono_literals;
using platform::PipeConnection;
using test::Frame;
using test::hex;
using testing::ElementsAre;
using testing::MatchesRegex;
using testing::UnorderedElementsAre;

constexpr const char* pipeName = "doors";

Frame le32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8U),
            static_cast<std::uint8_t>(value >> 16U), static_cast<std::uint8_t>(value >> 24U)};
}

// Laid out here by hand: target at 0, selector at 24, then timeoutMs, expectedAnswers and command.
Frame pipeRequest(std::string_view target, std::string_view selector, std::uint32_t timeoutMs,
                  std::uint32_t expectedAnswers, std::uint32_t command, const Frame& payload = {}) {
    Frame head(44);
    std::ranges::copy(target, head.begin());
    std::ranges::copy(selector, head.begin() + 24);
    return test::join({head, le32(timeoutMs), le32(expectedAnswers), le32(command), payload});
}

// The head of an answer message: the source's address text and zero bytes.
Frame answerHead(const std::string& source) {
    Frame head(56);
    std::ranges::copy(source, head.begin());
    return head;
}

const Frame xxx = test::text("xxx");
const Frame request = test::bytes("55 55 55 55 55 55 55 55 ff ff 00 07 01 00 10 00 04");

class PipeProxy : public ServiceFixture {
protected:
    void startProxy(const std::string& settings = "") { start(std::string{"pipe-name="} + pipeName + "\n" + settings); }

    static PipeConnection connect() {
        std::optional<PipeConnection> pipe;
        EXPECT_TRUE(test::eventually([&] { return (pipe = platform::connectPipe(".", pipeName, 1s)).has_value(); }));
        return std::move(pipe).value();
    }

    // Every message up to the end of the connection.
    static std::vector<Frame> readAll(PipeConnection& pipe) {
        std::vector<Frame> messages;
        Frame buffer(65'536);
        while (const auto size = pipe.read(buffer, test::patience))
            messages.emplace_back(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*size));
        return messages;
    }

    static std::vector<Frame> call(const Frame& request) {
        PipeConnection pipe = connect();
        EXPECT_TRUE(pipe.write(request, 5s));
        return readAll(pipe);
    }

    static std::future<std::vector<Frame>> callLater(const Frame& request) {
        return std::async(std::launch::async, [request] { return call(request); });
    }
};

TEST_F(PipeProxy, TheListOfNoDeviceIsTheHeadAloneAndThenTheEnd) {
    startProxy("pipe-debug=1\ndump-board-comm-info=1");
    EXPECT_THAT(call(pipeRequest("0", "", 0, 0, 2, test::text("AB"))),
                ElementsAre(test::join({Frame(52), test::bytes("02 00 00 00")}), xxx));
    EXPECT_EQ(logCount("通信管道：消息目标 0\r\n4142\r\n"), 1);
    EXPECT_EQ(logCount("已经连接上的所有设备通信信息当前连接总数=0，详细信息：\r\n\r\n\r\n"), 1);
    EXPECT_TRUE(logs("通信管道：调用结束=1,发送设备数=0,返回设备数=0\r\n"));
}

TEST_F(PipeProxy, AnEmptyListOfOnlineDevicesEndsEveryConnection) {
    startProxy();
    const Peer tcp = join(Peer::tcp);
    const Peer udp = join(Peer::udp);

    EXPECT_THAT(call(pipeRequest("0", "", 0, 0, 1)), ElementsAre(xxx));
    EXPECT_TRUE(tcp.getsClosed());
    EXPECT_EQ(checkLink(udp), "ca");
    EXPECT_EQ(logCount("通信管道：内部消息=>更新在线设备信息,关闭连接=2,设备总数=0"), 1);
}

TEST_F(PipeProxy, TheListedDevicesStayWithTheirNewIdsAndNoOtherDoes) {
    startProxy();
    const Peer kept = join(Peer::tcp);
    const Peer unlisted = join(Peer::tcp);
    const Peer twoSigns = join(Peer::tcp);
    const Peer noSign = join(Peer::udp);
    ASSERT_TRUE(checksIn(kept, "OLD"));
    const std::string list =
        kept.address() + "=NEW\n" + twoSigns.address() + "=A=B\n" + noSign.address() + "\n9.9.9.9:9=C";

    EXPECT_THAT(call(pipeRequest("0", "", 0, 0, 1, test::text(list))), ElementsAre(xxx));
    EXPECT_TRUE(unlisted.getsClosed());
    EXPECT_TRUE(twoSigns.getsClosed());
    EXPECT_EQ(logCount("关闭连接=3,设备总数=1"), 1);

    const auto messages = call(pipeRequest("0", "", 0, 0, 2));
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(hex(std::span{messages[0]}.first(56)), hex(test::join({Frame(52), test::bytes("02 00 00 00")})));
    EXPECT_THAT(std::string(messages[0].begin() + 56, messages[0].end()),
                MatchesRegex("NEW,," + kept.address() + ",0,[-0-9]+ [:0-9]+;"));
    EXPECT_EQ(checkLink(kept), "c9");
    EXPECT_EQ(checkLink(noSign), "ca");
}

TEST_F(PipeProxy, ListedDevicesMayTradeTheirIdsAndBothStay) {
    startProxy();
    const Peer first = join(Peer::tcp);
    const Peer second = join(Peer::tcp);
    ASSERT_TRUE(checksIn(first, "X") && checksIn(second, "Y"));
    const std::string list = first.address() + "=Y\n" + second.address() + "=X";

    EXPECT_THAT(call(pipeRequest("0", "", 0, 0, 1, test::text(list))), ElementsAre(xxx));
    EXPECT_EQ(logCount("关闭连接=0,设备总数=2"), 1);
    EXPECT_EQ(checkLink(first), "c9");
    EXPECT_EQ(checkLink(second), "c9");

    // The registry knows who holds each id now: a newcomer with X replaces the second, not the first.
    const Peer newcomer = join(Peer::tcp);
    ASSERT_TRUE(checksIn(newcomer, "X"));
    EXPECT_TRUE(second.getsClosed());
    EXPECT_EQ(checkLink(first), "c9");
}

TEST_F(PipeProxy, AnIdThatTheListGaveToTwoDevicesEndsBothWhenAThirdChecksInWithIt) {
    startProxy();
    const Peer first = join(Peer::tcp);
    const Peer second = join(Peer::tcp);
    const std::string list = first.address() + "=G\n" + second.address() + "=G";
    EXPECT_THAT(call(pipeRequest("0", "", 0, 0, 1, test::text(list))), ElementsAre(xxx));
    EXPECT_EQ(logCount("关闭连接=0,设备总数=2"), 1);

    const Peer newcomer = join(Peer::tcp);
    ASSERT_TRUE(checksIn(newcomer, "G"));
    EXPECT_TRUE(first.getsClosed());
    EXPECT_TRUE(second.getsClosed());
    EXPECT_EQ(checkLink(newcomer), "c9");
    const auto messages = call(pipeRequest("0", "", 0, 0, 2));
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_THAT(std::string(messages[0].begin() + 56, messages[0].end()),
                MatchesRegex("G,1," + newcomer.address() + ",0,[-0-9]+ [:0-9]+;"));
}

TEST_F(PipeProxy, ADirectForwardGoesOutOnceAndEndsWithoutWaiting) {
    startProxy();
    for (const auto protocol : {Peer::udp, Peer::tcp}) {
        const Peer device = join(protocol);
        const auto since = std::chrono::steady_clock::now();
        EXPECT_THAT(call(pipeRequest(device.address(), "0", 0, 1, 0, request)), ElementsAre(xxx));
        EXPECT_LT(std::chrono::steady_clock::now() - since, 4s) << "a direct forward waited for answers";
        EXPECT_EQ(hex(device.receive(request.size())), hex(request));
        EXPECT_EQ(checkLink(device), "c9");
    }
    EXPECT_THAT(call(pipeRequest("127.0.0.1:9", "0", 0, 1, 0, request)), ElementsAre(xxx));
    EXPECT_EQ(logCount("通信管道：直接转发 目标=127.0.0.1:9(err),字节=0"), 1);
    EXPECT_EQ(logCount(",字节=17\r\n"), 2);
}

TEST_F(PipeProxy, ASelectorReachesOnlyThePeerThatHoldsItsIdAndReturnsOnlyItsAnswers) {
    startProxy();
    const Peer asked = join(Peer::udp);
    const Peer otherUdp = join(Peer::udp);
    const Peer otherTcp = join(Peer::tcp);
    ASSERT_TRUE(checksIn(asked, "A") && checksIn(otherUdp, "B") && checksIn(otherTcp, "C"));

    auto answers = callLater(pipeRequest("0.0.0.0:1", "A", 5000, 1, 0, request));
    EXPECT_EQ(hex(asked.receive()), hex(request));
    otherUdp.send(test::answerFrame(0x12));
    asked.send(test::answerFrame(0x11));

    EXPECT_THAT(answers.get(), ElementsAre(test::join({answerHead(asked.address()), test::answerFrame(0x11)})));
    EXPECT_EQ(checkLink(asked), "c9");
    EXPECT_EQ(checkLink(otherUdp), "c9");
    EXPECT_EQ(checkLink(otherTcp), "c9");
    EXPECT_TRUE(logs("通信管道：调用结束=1,发送设备数=1,返回设备数=1\r\n"));
}

TEST_F(PipeProxy, WithoutSelectorEachPeerAnswersInAMessageOfItsOwn) {
    startProxy();
    // Two of them share the UDP endpoint, and each is counted for itself.
    const std::array<Peer, 3> devices{join(Peer::tcp), join(Peer::udp), join(Peer::udp)};

    auto answers = callLater(pipeRequest("0.0.0.0:1", "", 2000, 1, 0, request));
    std::vector<testing::Matcher<Frame>> expected;
    for (std::uint8_t sequence = 1; const Peer& device : devices) {
        EXPECT_EQ(hex(device.receive(request.size())), hex(request));
        const Frame answer = test::answerFrame(0x11, 1, {}, sequence++);
        device.sendPackage(answer);
        expected.emplace_back(test::join({answerHead(device.address()), answer}));
    }

    EXPECT_THAT(answers.get(), UnorderedElementsAre(expected[0], expected[1], expected[2]));
    EXPECT_TRUE(logs("通信管道：调用结束=1,发送设备数=3,返回设备数=3\r\n"));
}

TEST_F(PipeProxy, AnswersThatCameTogetherAreAllReturned) {
    startProxy();
    const Peer device = join(Peer::tcp);
    const Frame first = test::answerFrame(0x11, 1, {}, 1);
    const Frame second = test::answerFrame(0x11, 1, {}, 2);

    auto answers = callLater(pipeRequest("0.0.0.0:1", "", 2000, 1, 0, request));
    EXPECT_EQ(hex(device.receive(request.size())), hex(request));
    device.send(test::join({test::prefixed(first), test::prefixed(second)}));

    const Frame head = answerHead(device.address());
    EXPECT_THAT(answers.get(), ElementsAre(test::join({head, first}), test::join({head, second})));
}

TEST_F(PipeProxy, WithoutAnExpectedCountAnswersAreTakenUntilTheyStop) {
    startProxy();
    const Peer device = join(Peer::udp);
    PipeConnection pipe = connect();
    ASSERT_TRUE(pipe.write(pipeRequest("0.0.0.0:1", "", 1000, 0, 0, request), 5s));
    EXPECT_EQ(hex(device.receive()), hex(request));

    // Each answer comes after more than half the wait, so only the answers before it keep the request going.
    Frame buffer(2048);
    for (std::uint16_t sequence = 1; sequence <= 3; ++sequence) {
        std::this_thread::sleep_for(600ms);
        device.send(test::answerFrame(0x11, 1, {}, sequence));
        const auto size = pipe.read(buffer, 5s);
        ASSERT_TRUE(size);
        EXPECT_EQ(hex(std::span{buffer}.first(*size)),
                  hex(test::join({answerHead(device.address()), test::answerFrame(0x11, 1, {}, sequence)})));
    }
    EXPECT_THAT(readAll(pipe), testing::IsEmpty());
}

TEST_F(PipeProxy, WithoutATimeOutAnAnswerIsAwaitedForFiveSeconds) {
    startProxy();
    const Peer device = join(Peer::udp);
    auto answers = callLater(pipeRequest("0.0.0.0:1", "", 0, 1, 0, request));
    EXPECT_EQ(hex(device.receive()), hex(request));
    std::this_thread::sleep_for(1500ms);
    device.send(test::answerFrame(0x11));
    EXPECT_THAT(answers.get(), ElementsAre(test::join({answerHead(device.address()), test::answerFrame(0x11)})));
}

TEST_F(PipeProxy, AClientThatLeavesEndsTheWaitForItsAnswers) {
    startProxy();
    const Peer device = join(Peer::udp);
    {
        PipeConnection pipe = connect();
        ASSERT_TRUE(pipe.write(pipeRequest("0.0.0.0:1", "", 60'000, 1, 0, request), 5s));
        EXPECT_EQ(hex(device.receive()), hex(request));
    }
    const auto since = std::chrono::steady_clock::now();
    EXPECT_THAT(call(pipeRequest("0", "", 0, 0, 2)).size(), 2U);
    EXPECT_LT(std::chrono::steady_clock::now() - since, 3s) << "the proxy went on waiting for a client that had gone";
}

TEST_F(PipeProxy, APeerThatDoesNotAnswerInTimeLeavesOnlyTheEnd) {
    startProxy();
    const Peer device = join(Peer::tcp);
    EXPECT_THAT(call(pipeRequest("0.0.0.0:1", "", 300, 1, 0, request)), ElementsAre(xxx));
    EXPECT_EQ(hex(device.receive(request.size())), hex(request));
    EXPECT_TRUE(logs("通信管道：调用结束=1,发送设备数=1,返回设备数=0\r\n"));
}

TEST_F(PipeProxy, AMalformedRequestGetsTheEndAndNothingIsSent) {
    startProxy();
    const Peer device = join(Peer::udp);
    const Frame whole = pipeRequest("0.0.0.0:1", "", 300, 1, 0, request);
    const Frame fullTarget = pipeRequest(std::string(24, '1'), "", 300, 1, 0, request);
    const Frame fullSelector = pipeRequest("0.0.0.0:1", std::string(20, 'A'), 300, 1, 0, request);
    for (const Frame& malformed : {Frame(whole.begin(), whole.begin() + 55), fullTarget, fullSelector}) {
        EXPECT_THAT(call(malformed), ElementsAre(xxx));
        EXPECT_EQ(checkLink(device), "c9");
    }
    EXPECT_EQ(logCount("通信管道：请求不完整或目标无结束符，不予处理"), 3);
}

// Its client waits at most five seconds for its turn, and then no one expects the request to be carried out.
TEST_F(PipeProxy, TheRequestOfAClientThatHasGoneIsNotCarriedOut) {
    startProxy();
    const Peer device = join(Peer::udp);
    PipeConnection first = connect();
    ASSERT_TRUE(logs("通信管道：调用开始=1"));
    {
        PipeConnection gone = connect();
        ASSERT_TRUE(gone.write(pipeRequest(device.address(), "0", 0, 1, 0, request), 5s));
    }
    ASSERT_TRUE(first.write(pipeRequest("0", "", 0, 0, 2), 5s));
    EXPECT_EQ(readAll(first).size(), 2U);

    EXPECT_TRUE(logs("通信管道：客户端已经断开，请求不予处理，字节=73"));
    EXPECT_EQ(checkLink(device), "c9");
    EXPECT_EQ(logCount("通信管道：直接转发"), 0);
}

TEST_F(PipeProxy, AStopEndsTheWaitForASilentClient) {
    startProxy();
    PipeConnection pipe = connect();
    ASSERT_TRUE(logs("通信管道：调用开始=1"));

    const auto since = std::chrono::steady_clock::now();
    stop();
    EXPECT_LT(std::chrono::steady_clock::now() - since, 3s) << "the read of the request held the stop up";
    EXPECT_THAT(readAll(pipe), testing::IsEmpty());
    EXPECT_EQ(logCount("通信管道：调用结束=0,发送设备数=0,返回设备数=0"), 1);
}

} // namespace
} // namespace Q7
