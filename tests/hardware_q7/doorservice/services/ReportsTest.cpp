#include "tests/hardware_q7/doorservice/ServiceFixture.h"

#include <set>

namespace Q7 {
namespace {

using test::fromCommand;
using test::report;
using test::text;
using testing::ElementsAre;
using testing::HasSubstr;

class Reports : public ServiceFixture {
protected:
    static constexpr const char* setClock = "26 00 00 07 24 03 09 07 05 30 06 9f";

    Reports() { platform::setClock(test::saturdayMorning); }

    std::string nextTextCommand() const {
        const Frame frame = admin.receive();
        return frame.size() == 553 ? reinterpret_cast<const char*>(&frame[40]) : "no text command";
    }

    const Peer admin = Peer::listeningAt(port.ownLoopbackIp(), 65534);
};

TEST_F(Reports, EachIsAnsweredOnTheWayThatItCameInEitherForm) {
    start();
    const std::vector<std::tuple<std::uint8_t, const char*, std::string, std::string>> cases{
        {4, ".heartbeat.", "7", connectionChange},   {10, ".gettime.", "2030", setClock},
        {6, ".signal.", "1|2|2014-12-31", setClock}, {6, ".signal.", "1|2024", setClock},
        {6, ".signal.", "1||2015-01-01", ""},
    };
    for (const auto protocol : {Peer::udp, Peer::tcp}) {
        const Peer device = join(protocol);
        for (const auto& [kind, keyword, payload, answer] : cases) {
            for (const bool isHttp : {false, true}) {
                const int handled = logCount("结束处理消息");
                if (isHttp)
                    device.send(text("GET /r?v=" + (keyword + payload) + " HTTP/1.1\r\n\r\n"));
                else
                    device.sendPackage(report(kind, payload));
                ASSERT_TRUE(logs("结束处理消息", handled + 1));
                if (!answer.empty()) {
                    ASSERT_EQ(fromCommand(device.receive(28 + (answer.size() + 1) / 3)), answer) << payload;
                }
                ASSERT_EQ(checkLink(device), "c9") << payload;
            }
        }
    }
    EXPECT_THAT(site.runLog(), HasSubstr("设备授时请求：设备时间=2030，电脑当前时间=2024-03-09 07:05:30"));
}

TEST_F(Reports, OlderControllersGetNoClock) {
    start("[common]\ndev-version=0");
    const Peer device = join(Peer::udp);
    device.send(report(10));
    device.send(report(6));
    EXPECT_TRUE(checksIn(device));
}

TEST_F(Reports, TheHookSeesThemAndWithoutWorkersCannotBreakTheLoop) {
    std::vector<std::string> seen;
    service.hookOverrides.messageHook = [&](int kind, Bytes message, std::string_view peerText, bool isUdp,
                                            bool isHttp) {
        seen.push_back(platform::formatText("%d %zu %d%d ", kind, message.size(), isUdp ? 1 : 0, isHttp ? 1 : 0) +
                       std::string{peerText});
        return kind == 5 ? throw std::runtime_error{"broken"} : -1;
    };
    start("thread-cnt=0");
    const Peer udp = join(Peer::udp);
    const Peer tcp = join(Peer::tcp);
    udp.send(report(5, "rawId=1"));
    udp.send(text("GET /?v=.signal.||2020 HTTP"));
    ASSERT_EQ(checkLink(udp), "c9");
    EXPECT_TRUE(checksIn(tcp));
    stop();

    EXPECT_THAT(seen, ElementsAre("5 15 10 " + udp.address(), "6 14 11 " + udp.address(), "4 14 00 " + tcp.address()));
    EXPECT_EQ(logCount("捕获到未处理的异常"), 1);
    EXPECT_EQ(logCount("出厂板号") + logCount("开始处理消息"), 0);
}

TEST_F(Reports, APayloadTextEndsAtAZeroByteOrAfter511Bytes) {
    start();
    const Peer device = join(Peer::tcp);
    device.sendPackage(report(5, std::string{"ab\0cd", 5}));
    device.sendPackage(report(5, std::string(600, 'x')));
    device.sendPackage(test::bytes("c8 04 ff ff 00 00 00 00 31")); // claims more than it has, so it is no report
    EXPECT_TRUE(checksIn(device));
    EXPECT_EQ(logCount("设备应用消息：ab\r\n"), 1);
    EXPECT_EQ(logCount("设备应用消息：" + std::string(511, 'x') + "\r\n"), 1);
    EXPECT_EQ(logCount("连接检查："), 1);
}

TEST_F(Reports, OneOfAnUnknownKindIsKeptUnderItsOwnNumber) {
    start();
    const Peer device = join(Peer::udp);
    device.send(test::join({report(0, "first"), report(11, "second")}));
    EXPECT_TRUE(checksIn(device));
    EXPECT_EQ(text(site.read("xml/msg-00000001-bad(unknown).bin")), report(0, "first"));
    EXPECT_EQ(text(site.read("xml/msg-00000002-bad(unknown).bin")), report(11, "second"));
    EXPECT_EQ(logCount("-------------------------未知上报--------------------------\r\n"), 2);
}

TEST_F(Reports, AControllerWithoutANumberGetsTheNext) {
    start("[common]\nenable-allocId=1\nallocId=10098");
    const Peer device = join(Peer::tcp);
    for (const char* message : {"rawId=2", "rawId=x;rawId=1", "id=1", "rawId=10", "a;rawId= 01;b", "rawId=1"})
        device.sendPackage(report(5, message));
    EXPECT_TRUE(checksIn(device));
    EXPECT_EQ(nextTextCommand(), "setId=10099;setIp=192.168.0.199;setIpAlloc=0");
    EXPECT_EQ(nextTextCommand(), "setId=10100;setIp=192.168.0.100;setIpAlloc=0");
    EXPECT_THAT(site.read("config.ini"), HasSubstr("\nallocId=10100\n"));

    // A number that cannot be noted would be given out again.
    std::filesystem::remove("config.ini");
    std::filesystem::create_directory("config.ini");
    device.sendPackage(report(5, "rawId=1"));
    EXPECT_TRUE(checksIn(device));
    EXPECT_EQ(logCount("的设备的出厂板号="), 2);
}

TEST_F(Reports, NoTwoWorkersGiveOutTheSameNumber) {
    start("thread-cnt=8\n[common]\nenable-allocId=1\nallocId-resp-cmd=%d%n");
    const Peer device = join(Peer::tcp);
    device.send(test::join(std::vector(60, test::prefixed(report(5, "rawId=1")))));
    std::set<std::string> commands;
    for (int count = 0; count < 60; ++count)
        commands.insert(nextTextCommand());
    EXPECT_EQ(commands.size(), 60U);
    EXPECT_EQ(*commands.begin() + *commands.rbegin(), "10001%n10060%n");
}

} // namespace
} // namespace Q7
