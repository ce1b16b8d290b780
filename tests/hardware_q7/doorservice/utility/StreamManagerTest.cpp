#include "hardware_q7/doorservice/utility/StreamManager.h"

#include "hardware_q7/doorservice/utility/AddressText.h"
#include "hardware_q7/doorservice/utility/DgramEndPointBase.h"
#include "hardware_q7/doorservice/utility/StreamEndPointBase.h"
#include "platform/FileDescriptor.h"
#include "tests/support/Frames.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <ctime>
#include <sstream>

namespace Q7 {
namespace {

// The greetings go to the discard port of loopback addresses.
ACE_INET_Addr peer(std::uint32_t number) {
    return ACE_INET_Addr{std::uint16_t{9}, 0x7F000000U + number};
}

class Registry : public testing::Test {
protected:
    Registry() { platform::setClock(test::saturdayMorning); }

    void add(std::uint32_t number, const DeviceIds& ids) {
        registry.add(peer(number), udp);
        registry.bindIds(*udp, addressText(peer(number)), ids);
    }

    const test::TestSite site;
    const std::shared_ptr<SocketBase> udp = std::make_shared<DgramEndPointBase>(withPort(peer(1), 0));
    StreamManager registry;
};

TEST_F(Registry, EachPeerIsListedAndDumpedOnceWithItsOwnIdentity) {
    std::ostringstream empty;
    registry.dump(empty);
    EXPECT_EQ(empty.str(), "当前连接总数=0，详细信息：\n\n\n");

    add(2, {"G2", "2"});
    add(10, {});
    platform::setClock(test::saturdayMorning + std::chrono::seconds{5});
    udp->updateLastTime("127.0.0.2:9");
    EXPECT_EQ(registry.listText(), ",,127.0.0.10:9,1,2024-03-09 07:05:30;G2,2,127.0.0.2:9,1,2024-03-09 07:05:35;");

    std::ostringstream dump;
    registry.dump(dump);
    EXPECT_THAT(dump.str(), testing::MatchesRegex("当前连接总数=2，详细信息：\nmanagedKey=127.0.0.10:9,[^G]*\n\n"
                                                  "managedKey=127.0.0.2:9,local=127.0.0.1:[0-9]+,data=0,state=0\n"
                                                  " ->globalId=G2\n ->shortId=2\n ->remote=127.0.0.2:9\n ->isUdp=1\n"
                                                  " ->lastTime=2024-03-09 07:05:35\n\n\n\n"));
}

TEST_F(Registry, AGlobalIdDropsOnlyItsOlderHolder) {
    add(1, {"A", ""});
    add(2, {"B", ""});
    add(3, {"A", ""});
    EXPECT_FALSE(registry.find(peer(1)));

    registry.bindIds(*udp, "127.0.0.3:9", {"A", ""});
    registry.bindIds(*udp, "127.0.0.2:9", {"C", ""});
    add(4, {"B", ""});
    for (const std::uint32_t number : {2U, 3U, 4U})
        EXPECT_EQ(registry.find(peer(number)), udp) << number;
}

TEST_F(Registry, AGlobalIdThatTheListGaveToSeveralPeersEndsThemAllWhenAnotherBindsIt) {
    for (const std::uint32_t number : {1U, 2U, 3U, 4U})
        add(number, {});
    registry.rebind({{"127.0.0.1:9", "G"}, {"127.0.0.2:9", "G"}, {"127.0.0.3:9", "G"}, {"127.0.0.4:9", "H"}});
    registry.rebind({{"127.0.0.3:9", "H"}});
    for (const std::uint32_t number : {1U, 2U, 3U, 4U})
        EXPECT_TRUE(registry.find(peer(number))) << number;

    add(5, {"G", ""});
    EXPECT_FALSE(registry.find(peer(1)));
    EXPECT_FALSE(registry.find(peer(2)));
    EXPECT_TRUE(registry.find(peer(3)));
    add(6, {"H", ""});
    EXPECT_FALSE(registry.find(peer(3)));
    EXPECT_FALSE(registry.find(peer(4)));
    EXPECT_EQ(registry.listText(), "G,,127.0.0.5:9,1,2024-03-09 07:05:30;H,,127.0.0.6:9,1,2024-03-09 07:05:30;");
}

TEST_F(Registry, NothingOfARemovedPeerStaysOrComesBack) {
    add(1, {"A", "1"});
    add(2, {"B", "2"});
    registry.remove("127.0.0.1:9");
    udp->updateLastTime("127.0.0.1:9");
    registry.bindIds(*udp, "127.0.0.1:9", {"B", "1"});
    EXPECT_FALSE(udp->hasRemote("127.0.0.1:9"));
    EXPECT_TRUE(registry.find(peer(2)));

    // The address now belongs to another controller, which the old id must not hit.
    add(1, {});
    add(3, {"A", "3"});
    EXPECT_TRUE(registry.find(peer(1)));
}

TEST_F(Registry, FindingAndBindingCostTheSameAmongManyPeers) {
    const auto cost = [this] {
        std::clock_t least = std::numeric_limits<std::clock_t>::max();
        for (int run = 0; run < 5; ++run) {
            const std::clock_t start = std::clock();
            for (int round = 0; round < 200; ++round) {
                EXPECT_TRUE(registry.find(peer(5)) && !registry.find(peer(9999)));
                registry.bindIds(*udp, "127.0.0.5:9", {round % 2 == 0 ? "even" : "odd", ""});
            }
            least = std::min(least, std::clock() - start);
        }
        return least;
    };
    testing::internal::CaptureStdout();
    std::clock_t amongFive = 0;
    for (std::uint32_t number = 1; number <= 5000; ++number) {
        add(number, {std::to_string(number), ""});
        amongFive = number == 5 ? cost() : amongFive;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_LT(cost(), 4 * amongFive);
}

TEST(StreamEndPoint, APeerThatDoesNotReadLosesItsConnectionAndKillsNobody) {
    std::array<int, 2> ends{};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()), 0);
    const platform::FileDescriptor other{ends[1]};
    StreamEndPointBase endpoint{ends[0], std::chrono::milliseconds{10}};
    test::Frame bytes(8'000'000);
    EXPECT_FALSE(endpoint.send(bytes, peer(1)));

    // Even with room again, nothing follows the half frame. SIGPIPE would end this process.
    while (::recv(other.get(), bytes.data(), bytes.size(), MSG_DONTWAIT) > 0) {
    }
    EXPECT_FALSE(endpoint.send(test::Frame(1), peer(1)));
}

} // namespace
} // namespace Q7
