#include "tests/hardware_q7/doorservice/ServiceFixture.h"
#include "tests/support/HttpServer.h"

namespace Q7 {
namespace {

using test::fromCommand;
using test::hex;
using test::utf8;

std::string addLine(const std::string& card) {
    return "【序号=1;卡号=" + card +
           ";生效时间=2024-01-01 00:00:00;失效时间=2025-12-31 23:59:59;时段=1;读头=3;次数余额=0;位置=未知;类型=0;"
           "反潜回=0;包裹=0;欠费=0;用户标志1=0;用户标志2=0;用户标志3=0;】\r\n";
}

class RightSync : public ServiceFixture {
protected:
    // With the record flag 01 02 03 04.
    static Frame flagged(std::uint8_t kind, std::string_view payload) {
        Frame frame = test::report(kind, payload);
        test::poke(frame, 4, "01 02 03 04");
        return frame;
    }

    void queue(const std::string& serial, const std::string& lines) const {
        site.write(utf8(u8"权限同步/") + serial + utf8(u8"-待处理.txt"), lines);
    }

    // The cards of a 0x56 answer, or nothing when the frame is none.
    static std::vector<std::uint32_t> cardsIn(const Frame& answer) {
        std::vector<std::uint32_t> cards;
        for (std::size_t at = 36 + 20; answer.size() > 36 && at + 32 <= answer.size() - 1; at += 32)
            cards.push_back(answer[at + 8] + 256U * answer[at + 9]);
        return cards;
    }
};

TEST_F(RightSync, AControllerGetsItsRightsAndTheAnswerToItsResult) {
    start();
    queue("S1", addLine("12345") + addLine("258"));
    const Peer device = join(Peer::udp);

    device.send(flagged(8, "S1|1|2"));
    const Frame rights = device.receive();
    ASSERT_EQ(rights.size(), 37U + 84);
    EXPECT_EQ(hex(rights).substr(0, 48), "55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 ");
    EXPECT_EQ(fromCommand(rights).substr(0, std::size_t{52} * 3),
              "56 00 00 58 01 02 03 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 dd dd 20 02 "
              "dd 01 02 00 00 00 00 00 39 30 00 00 21 30 00 00 9f 33 7d bf 01 03 00 00 ");
    EXPECT_EQ(cardsIn(rights), (std::vector<std::uint32_t>{12345, 258}));

    device.send(flagged(9, "S1|1|2|0"));
    EXPECT_EQ(fromCommand(device.receive()), "58 00 00 05 01 02 03 04 00 67");

    queue("S1", addLine("7"));
    device.send(flagged(8, "S1|1|2"));
    EXPECT_EQ(cardsIn(device.receive()), std::vector<std::uint32_t>{7});
    device.send(flagged(9, "S1|1|2|1"));
    EXPECT_EQ(fromCommand(device.receive()), "58 00 00 05 01 02 03 04 01 68");

    device.send(flagged(8, "S2|1|2")); // nothing waits for it
    device.send(flagged(9, "S2|1|2|0"));
    device.send(flagged(8, "../S1|1|2"));
    EXPECT_TRUE(checksIn(device));
    EXPECT_EQ(logCount("权限同步请求："), 4);
    EXPECT_EQ(logCount("权限同步结果："), 3);
    EXPECT_EQ(logCount("本次同步权限参数错误"), 1);
}

TEST_F(RightSync, ApplicationTwoQueuesItsListForTheControllersThatCheckedIn) {
    test::HttpServer server;
    server.answer({.body = "1001,1002"});
    start("[app]\nappid=2\n[app2]\ncode=M1\nwhite-url=" + server.url("/w?m=%s"));
    const Peer udp = join(Peer::udp);
    const Peer tcp = join(Peer::tcp);
    EXPECT_TRUE(checksIn(udp, "G1") && checksIn(tcp, "G2"));
    EXPECT_FALSE(std::filesystem::exists(utf8(u8"权限同步/G1-待处理.txt")));

    server.answer({.body = "1002,1003"});
    restart();
    ASSERT_EQ(server.requests().size(), 2U);
    EXPECT_EQ(server.requests()[1].target, "/w?m=M1");
    const Peer again = join(Peer::tcp);
    EXPECT_TRUE(checksIn(again, "G2"));
    EXPECT_EQ(checkLink(again), "cb");
    again.sendPackage(flagged(8, "G2|1|2"));
    const Frame rights = again.receive(37 + 84);
    EXPECT_EQ(cardsIn(rights), (std::vector<std::uint32_t>{1001, 1003}));
    EXPECT_EQ(hex(Frame(rights.begin() + 57, rights.end())).substr(0, 12), "02 02 00 00 ") << "the delete first";
    EXPECT_EQ(site.read(utf8(u8"权限同步/G1-待处理.txt")), site.read(utf8(u8"权限同步/G2-处理中.txt")));
}

} // namespace
} // namespace Q7
