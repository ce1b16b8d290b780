#include "hardware_q7/doorservice/services/area/AreaFrames.h"
#include "hardware_q7/doorservice/services/area/AreaState.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <random>

namespace Q7 {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A folder whose state files hold `cards` cards, each free to pass with 99 passes left each way.
struct Area {
    Area(const fs::path& folder, std::uint32_t cards) : folder{folder} {
        fs::create_directory(folder);
        std::ofstream positions{folder / "antiback.ini", std::ios::binary};
        std::ofstream remains{folder / "remain.ini", std::ios::binary};
        positions << "[pos]\r\n";
        remains << "[remain]\r\n";
        for (std::uint32_t card = 0; card < cards; ++card) {
            keys.push_back(queryCardKey({0, 1'000'000 + card * 7}));
            positions << keys.back() << "=0\r\n";
            remains << keys.back() << "=69999\r\n";
        }
        fs::current_path(folder);
        state.emplace();
    }

    // The median of the queries, each for a card that is free to go its way.
    Clock::duration medianOf(int queries, std::mt19937& random) {
        fs::current_path(folder);
        std::vector<Clock::duration> times;
        for (int query = 0; query < queries; ++query) {
            const std::string& key = keys[random() % keys.size()];
            int& direction = nextWay[key];
            direction = direction == goingIn ? goingOut : goingIn;
            const auto start = Clock::now();
            const PassDecision decision = state->pass(key, direction, {.reduceIn = true, .reduceOut = true});
            times.push_back(Clock::now() - start);
            EXPECT_EQ(decision.result, PassResult::passed);
        }
        std::ranges::nth_element(times, times.begin() + queries / 2);
        return times[static_cast<std::size_t>(queries / 2)];
    }

    fs::path folder;
    std::vector<std::string> keys;
    std::map<std::string, int> nextWay;
    std::optional<AreaState> state;
};

double microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// Rounds of both sizes in turn, so that a busy machine slows both alike; the best median of each counts.
TEST(AreaSpeed, AQueryCostsAtMostTwiceAsMuchWith100000CardsAsWith100) {
    const test::TestSite site;
    Area few{site.path() / "few", 100};
    Area many{site.path() / "many", 100'000};
    std::mt19937 random{7};
    few.medianOf(100, random);
    many.medianOf(100, random);

    auto bestOfFew = Clock::duration::max();
    auto bestOfMany = Clock::duration::max();
    for (int round = 0; round < 7; ++round) {
        bestOfFew = std::min(bestOfFew, few.medianOf(300, random));
        bestOfMany = std::min(bestOfMany, many.medianOf(300, random));
    }
    fs::current_path(site.path());

    const double ratio = microseconds(bestOfMany) / microseconds(bestOfFew);
    RecordProperty("few", std::to_string(microseconds(bestOfFew)));
    RecordProperty("many", std::to_string(microseconds(bestOfMany)));
    std::cout << "median query: " << microseconds(bestOfFew) << " us with 100 cards, " << microseconds(bestOfMany)
              << " us with 100,000; ratio " << ratio << '\n';
    EXPECT_LE(ratio, 2.0);
}

} // namespace
} // namespace Q7
