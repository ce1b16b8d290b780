#include "hardware_q7/doorservice/services/area/AreaFrames.h"
#include "hardware_q7/doorservice/services/area/AreaState.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>

namespace Q7 {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int queriesPerRound = 400;
// Each of them appends some 14 bytes to antiback.ini, so a round crosses a sector boundary at least twice.
constexpr int firstPassesPerRound = 100;

struct Round {
    std::vector<Clock::duration> firstPasses;
    std::vector<Clock::duration> others;

    Clock::duration mean() const {
        const auto sum = std::reduce(firstPasses.begin(), firstPasses.end(), Clock::duration{}) +
                         std::reduce(others.begin(), others.end(), Clock::duration{});
        return sum / static_cast<long>(firstPasses.size() + others.size());
    }
};

// A folder whose state files hold `cards` cards, each free to pass with 99 passes left each way.
struct Area {
    Area(const fs::path& folder, std::uint32_t cards) : folder{folder} {
        fs::create_directory(folder);
        for (std::uint32_t card = 0; card < cards; ++card) {
            keys.push_back(queryCardKey({0, 1'000'000 + card * 7}));
            positions += keys.back() + "=0\r\n";
            remains += keys.back() + "=69999\r\n";
        }
        reset();
    }

    // Starts from the files as they were made.
    void reset() {
        fs::current_path(folder);
        state.reset();
        std::ofstream{"antiback.ini", std::ios::binary} << positions;
        std::ofstream{"remain.ini", std::ios::binary} << remains;
        nextWay.clear();
        newCards = 0;
        state.emplace();
    }

    // Queries for cards that are free to go their way; one in four is a card's first pass. A small area starts from
    // its files again, so that it keeps its 100 cards; a large one grows by less than one percent in all rounds.
    Round round(std::mt19937& random) {
        fs::current_path(folder);
        if (keys.size() < 1000)
            reset();
        Round times;
        for (int query = 0; query < queriesPerRound; ++query) {
            const bool isFirst = query % (queriesPerRound / firstPassesPerRound) == 0;
            const std::string key = isFirst ? queryCardKey({0, 3'000'000 + newCards++}) : keys[random() % keys.size()];
            int& direction = nextWay[key];
            direction = direction == goingIn ? goingOut : goingIn;
            const auto start = Clock::now();
            const PassDecision decision = state->pass(key, direction, {.reduceIn = true, .reduceOut = true});
            (isFirst ? times.firstPasses : times.others).push_back(Clock::now() - start);
            EXPECT_EQ(decision.result, PassResult::passed);
        }
        return times;
    }

    fs::path folder;
    std::string positions = "[pos]\r\n";
    std::string remains = "[remain]\r\n";
    std::vector<std::string> keys;
    std::uint32_t newCards = 0;
    std::map<std::string, int> nextWay;
    std::optional<AreaState> state;
};

double microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

std::string summary(std::vector<Clock::duration> times) {
    std::ranges::sort(times);
    const auto mean = std::reduce(times.begin(), times.end(), Clock::duration{}) / static_cast<long>(times.size());
    return "mean " + std::to_string(microseconds(mean)) + " us, p99 " +
           std::to_string(microseconds(times[times.size() * 99 / 100])) + " us, max " +
           std::to_string(microseconds(times.back())) + " us";
}

// The mean sees the rare slow query that a median hides. Rounds of both sizes take turns, so that a busy machine
// slows both alike, and the best mean of each counts: every round holds its share of first passes, so the best one
// has them too.
TEST(AreaSpeed, AQueryCostsAtMostTwiceAsMuchWith100000CardsAsWith100) {
    const test::TestSite site;
    Area few{site.path() / "few", 100};
    Area many{site.path() / "many", 100'000};
    std::mt19937 random{7};
    few.round(random);
    many.round(random);

    auto bestOfFew = Clock::duration::max();
    auto bestOfMany = Clock::duration::max();
    Round allOfFew;
    Round allOfMany;
    for (int round = 0; round < 7; ++round) {
        for (auto [area, best, all] : {std::tie(few, bestOfFew, allOfFew), std::tie(many, bestOfMany, allOfMany)}) {
            const Round times = area.round(random);
            best = std::min(best, times.mean());
            all.firstPasses.insert(all.firstPasses.end(), times.firstPasses.begin(), times.firstPasses.end());
            all.others.insert(all.others.end(), times.others.begin(), times.others.end());
        }
    }
    fs::current_path(site.path());

    const double ratio = microseconds(bestOfMany) / microseconds(bestOfFew);
    RecordProperty("few", std::to_string(microseconds(bestOfFew)));
    RecordProperty("many", std::to_string(microseconds(bestOfMany)));
    std::cout << "best mean of a round: " << microseconds(bestOfFew) << " us with 100 cards, "
              << microseconds(bestOfMany) << " us with 100,000; ratio " << ratio << '\n'
              << "first passes, 100 cards: " << summary(allOfFew.firstPasses) << '\n'
              << "first passes, 100,000 cards: " << summary(allOfMany.firstPasses) << '\n'
              << "other passes, 100 cards: " << summary(allOfFew.others) << '\n'
              << "other passes, 100,000 cards: " << summary(allOfMany.others) << '\n';
    EXPECT_LE(ratio, 2.0);
}

} // namespace
} // namespace Q7
