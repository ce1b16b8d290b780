#include "host/Log.h"
#include "host/Profile.h"
#include "host/RunnableTask.h"
#include "host/TQString.h"
#include "tests/support/FunctionJob.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace host {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Pair;

TEST(Profile, AnIntegerIsTheLeadingNumberAndOnlyNothingGivesTheDefault) {
    const test::TestSite site;
    site.write("a.ini", "[s]\nunit=12ms\nminus=-3\nzeros=010\nword=yes\nempty=\nwide=4294967295\nlist=1;;-3,4;\n");

    const std::map<std::string, int> cases{{"unit", 12},  {"minus", -3},   {"zeros", 10}, {"word", 0},
                                           {"empty", 99}, {"missing", 99}, {"wide", -1}};
    for (const auto& [key, value] : cases)
        EXPECT_EQ(kspGetPrivateProfileInt("s", key, 99, "a.ini"), value) << key;
    EXPECT_THAT(getIntList("s", "list", "a.ini"), ElementsAre(1, 0, -3, 4));
    EXPECT_THAT(getIntList("s", "missing", "a.ini"), ElementsAre());
}

TEST(Profile, ListValuesSplitAtSemicolonsAndCommas) {
    const test::TestSite site;
    site.write("a.ini", "[s]\ncards= 123 ;456,,123;\nmap=8=1; 10=2,x,12=\n");

    EXPECT_THAT(getStringSet("s", "cards", "a.ini"), ElementsAre("123", "456"));
    EXPECT_THAT(getStringSet("s", "missing", "a.ini"), ElementsAre());
    EXPECT_THAT(getIntMap("s", "map", "a.ini"), ElementsAre(Pair(8, 1), Pair(10, 2), Pair(12, 0)));
}

// This computer's IPv4 addresses of interfaces that are up, other than loopback ones, as the kernel's list of
// interfaces gives them; sorted, each once.
std::vector<std::string> addressesOfUpInterfaces() {
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(probe, 0);
    std::vector<ifreq> requests(256);
    ifconf list{};
    list.ifc_len = static_cast<int>(requests.size() * sizeof(ifreq));
    list.ifc_req = requests.data();
    EXPECT_EQ(::ioctl(probe, SIOCGIFCONF, &list), 0);
    requests.resize(static_cast<std::size_t>(list.ifc_len) / sizeof(ifreq));

    std::vector<std::string> addresses;
    for (ifreq& request : requests) {
        sockaddr_in address{};
        std::memcpy(&address, &request.ifr_addr, sizeof address);
        ifreq flags{};
        std::memcpy(flags.ifr_name, request.ifr_name, sizeof flags.ifr_name);
        EXPECT_EQ(::ioctl(probe, SIOCGIFFLAGS, &flags), 0) << request.ifr_name;
        const bool isUp = (flags.ifr_flags & IFF_UP) != 0 && (flags.ifr_flags & IFF_LOOPBACK) == 0;
        std::array<char, INET_ADDRSTRLEN> text{};
        if (address.sin_family == AF_INET && isUp && ntohl(address.sin_addr.s_addr) >> 24U != 127 &&
            ::inet_ntop(AF_INET, &address.sin_addr, text.data(), text.size()))
            addresses.emplace_back(text.data());
    }
    ::close(probe);
    std::ranges::sort(addresses);
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    return addresses;
}

TEST(TQString, TheComputersAddressesAreItsOwnIpv4AddressesEachOnce) {
    std::vector<std::string> addresses = TQString::GetIpAddresses();
    for (const std::string& address : addresses)
        EXPECT_EQ(std::ranges::count(addresses, address), 1) << address;
    std::ranges::sort(addresses);
    EXPECT_EQ(addresses, addressesOfUpInterfaces());
}

TEST(HostLog, AFullLogIsSetAsideNotLost) {
    const test::TestSite site;
    site.write("log/host.log", "");
    std::filesystem::resize_file("log/host.log", 16 << 20);

    DebugTrace(5, "last");
    DebugTrace(5, "first");
    EXPECT_THAT(site.read("log/host.log.1").substr(16 << 20), EndsWith(" TRACE5 last\r\n"));
    EXPECT_EQ(site.hostLog().substr(19), " TRACE5 first\r\n");
}

using Job = test::FunctionJob;

TEST(RunnableTask, WaitingOutlastsJobsThatThrowOrAddOthers) {
    const test::TestSite site;
    std::vector<int> order;
    CRunnableTask runner{nullptr};
    runner.addRunnableTask(std::make_unique<Job>([] { throw std::runtime_error{"broken"}; }));
    struct Unknown {};
    runner.addRunnableTask(std::make_unique<Job>([] { throw Unknown{}; }));
    runner.addRunnableTask(std::make_unique<Job>([&] {
        runner.addRunnableTask(std::make_unique<Job>([&] { order.push_back(2); }));
        order.push_back(1);
    }));

    runner.waitRunnableTask();
    EXPECT_THAT(order, ElementsAre(1, 2));
    EXPECT_THAT(site.hostLog(), HasSubstr("a job failed: broken"));
    EXPECT_THAT(site.hostLog(), HasSubstr("a job failed with an exception that tells nothing of itself"));
}

TEST(RunnableTask, APoolRunsJobsSideBySide) {
    std::atomic<int> started = 0;
    std::atomic<int> met = 0;
    CRunnableTask runner{std::make_unique<TQThreadPoolEx>(3, "three")};
    for (int count = 0; count < 3; ++count) {
        runner.addRunnableTask(std::make_unique<Job>([&] {
            ++started;
            met += test::eventually([&] { return started == 3; }) ? 1 : 0;
        }));
    }
    runner.waitRunnableTask();
    EXPECT_EQ(met, 3);
}

TEST(RunnableTask, AJobCountsUntilItHasRunAndShowsItsStateMeanwhile) {
    CRunnableTask runner{nullptr};
    EXPECT_EQ(runner.unfinishedJobs(), 0);
    std::atomic<bool> started = false;
    std::atomic<bool> release = false;
    auto job = std::make_unique<Job>([&] {
        started = true;
        ASSERT_TRUE(test::eventually([&] { return release.load(); }));
    });
    job->state().setName("upload");
    const std::shared_ptr<const JobState> shown = job->sharedState();
    runner.addRunnableTask(std::move(job));
    EXPECT_EQ(recentJobs().back(), shown);

    ASSERT_TRUE(test::eventually([&] { return started.load(); }));
    EXPECT_EQ(runner.unfinishedJobs(), 1) << "a running job counts, not only a waiting one";
    EXPECT_FALSE(runner.waitRunnableTask(std::chrono::milliseconds{1}));
    EXPECT_FALSE(shown->isFinished());

    release = true;
    EXPECT_TRUE(runner.waitRunnableTask(std::chrono::seconds{20}));
    EXPECT_EQ(runner.unfinishedJobs(), 0);
    EXPECT_TRUE(shown->isFinished());
    EXPECT_EQ(shown->name(), "upload");
}

} // namespace
} // namespace host
