/*
 * Runs the whole service and talks to its area server over a real UDP port, to check what the
 * settings decide: whether it answers, stays silent or fails the start. Most tests write the
 * settings and run the service through startWith, then wait for the log to say that the start is
 * complete before they send anything.
 */
#include "platform/Text.h"
#include "tests/hardware_q7/doorservice/ServiceFixture.h"

namespace Q7 {
namespace {

using test::hex;
using testing::HasSubstr;

// Card 12345 going in.
const test::Frame query = test::bytes("55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 ff ff ff ff ff ff ff ff 00 01 "
                                      "07 00 c0 00 00 10 12 34 00 00 00 00 00 00 39 30 00 00 00 01 00 00 00");

class AreaService : public ServiceFixture {
protected:
    // The settings follow the [net] section directly, so they must open a section of their own, or
    // their keys would land in [net].
    void startWith(const std::string& settings) {
        site.write("config.ini", platform::formatText("[net]\nport=%d\nantiback-service-port=%d\n", port.number(),
                                                      areaPort.number()) +
                                     settings + "\n[tts]\nenabled=0\n");
        run();
    }

    // Has to be asserted before a query is sent, as a datagram to a port that is not open yet is
    // lost.
    bool hasStarted() const { return logs("服务启动完成"); }

    const test::ReservedPort areaPort;
};

TEST_F(AreaService, TheAreaServerAnswersOnItsOwnPort) {
    startWith("[common]\nenable-area-server=1");
    ASSERT_TRUE(hasStarted());
    EXPECT_EQ(logCount(platform::formatText("open antiback port %d", areaPort.number())), 1);

    const Peer controller = Peer::connect(Peer::udp, areaPort.number());
    controller.send(query);
    const test::Frame answer = controller.receive();
    ASSERT_EQ(answer.size(), 33U);
    EXPECT_EQ(hex(std::span{answer}.first(26)), "55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 "
                                                "ff ff ff ff ff ff ff ff 12 34");
    // Bytes 26 and 27 are left out because their value is not fixed.
    EXPECT_EQ(hex(std::span{answer}.subspan(28)), "c1 00 00 00 c1");
    EXPECT_EQ(site.read("antiback.ini"), "[pos]\r\n0000012345=2\r\n");
    EXPECT_THAT(site.runLog(), HasSubstr("卡号0000012345 进入 成功,余次=65535"));
}

TEST_F(AreaService, WhileItIsNotEnabledItAnswersNobody) {
    startWith("");
    ASSERT_TRUE(hasStarted());
    const Peer controller = Peer::connect(Peer::udp, areaPort.number());
    controller.send(query);
    // Shows that the query did arrive, so that a missing answer cannot be put down to a lost
    // datagram.
    ASSERT_TRUE(logs("来自 " + controller.address() + " 的搜索/验证请求被忽略。服务未启用"));
    stop();

    // To a port that nobody holds any more: what the socket gets first is the refusal, unless an answer came.
    controller.send(query);
    // An answer to the first query would be waiting ahead of the refusal and would be received
    // here.
    EXPECT_EQ(hex(controller.receive()), "");
    EXPECT_FALSE(std::filesystem::exists("antiback.ini"));
}

TEST_F(AreaService, APortThatIsTakenFailsTheStart) {
    // Takes the port before the service starts and holds it until the test ends.
    const Peer holder = Peer::listeningAt("0.0.0.0", areaPort.number());
    startWith("[common]\nenable-area-server=1");
    EXPECT_EQ(result.get(), -1);
    EXPECT_THAT(site.runLog(),
                HasSubstr(platform::formatText("ＥＲＲＯＲ：打开反潜回/限次服务端口失败，open antiback port %d FAILED.",
                                               areaPort.number())));
}

TEST_F(AreaService, PortZeroOpensNoAreaServer) {
    // Not startWith(), which would put the number of areaPort into the settings.
    start();
    EXPECT_EQ(logCount("open antiback port"), 0);
}

} // namespace
} // namespace Q7
