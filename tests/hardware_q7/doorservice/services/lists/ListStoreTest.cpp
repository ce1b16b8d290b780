#include "hardware_q7/doorservice/services/lists/ListStore.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>
#include <vector>

namespace Q7 {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(ListStore, ACheckKeepsItsListWhileNewerOnesAreOfferedAndTheNextCheckTakesTheNewest) {
    ListStore store;
    EXPECT_THAT(*store.whiteList(), IsEmpty());
    store.offerWhite({"a"});
    const ListStore::List held = store.whiteList();
    EXPECT_THAT(*held, ElementsAre("a"));

    store.offerWhite({"b"});
    store.offerWhite({"c"});
    EXPECT_THAT(*held, ElementsAre("a"));
    const ListStore::List next = store.whiteList();
    EXPECT_THAT(*next, ElementsAre("c"));
    EXPECT_EQ(store.whiteList(), next);
    EXPECT_THAT(*store.blackList(), IsEmpty());

    store.offerBlack({"x"});
    EXPECT_THAT(*store.blackList(), ElementsAre("x"));
    EXPECT_EQ(store.whiteList(), next);
}

// Each list offered is whole: the keys "g-0" to "g-3" of its generation g.
ListSet generation(int g) {
    ListSet list;
    for (int key = 0; key < 4; ++key)
        list.insert(std::to_string(g) + "-" + std::to_string(key));
    return list;
}

int generationOf(const ListSet& list) {
    return list.empty() ? 0 : std::stoi(*list.begin());
}

bool isWhole(const ListSet& list) {
    return list.empty() || list == generation(generationOf(list));
}

TEST(ListStore, ChecksOnManyThreadsSeeWholeListsThatNeverGetOlder) {
    ListStore store;
    constexpr int generations = 2'000;
    std::atomic<bool> offering{true};
    std::atomic<int> faults{0};
    std::vector<std::jthread> checks;
    for (int thread = 0; thread < 4; ++thread) {
        checks.emplace_back([&] {
            int seen = 0;
            while (offering) {
                const ListStore::List list = store.whiteList();
                const int now = generationOf(*list);
                if (!isWhole(*list) || now < seen)
                    ++faults;
                seen = now;
            }
        });
    }
    for (int g = 1; g <= generations; ++g)
        store.offerWhite(generation(g));
    offering = false;
    checks.clear();

    EXPECT_EQ(faults, 0);
    EXPECT_EQ(*store.whiteList(), generation(generations));
}

} // namespace
} // namespace Q7
