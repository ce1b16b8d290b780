/*
 * Feeds decidePass one row of a table at a time and compares all four parts of its decision: the
 * result, the new position, the new count and the count to show. Each row sets a stored position
 * and count, a direction and the rules that say which ways use up passes. Nothing but the
 * arguments goes in, so rows do not depend on each other and their order is free.
 */
#include "hardware_q7/doorservice/services/area/AreaPass.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

// Stands for an empty optional in the expected columns. It must be a number no row expects as a
// real position or count, which rules out small negatives: -1 is a position here and -5 a count.
constexpr int none = -9999; // no change

struct Case {
    const char* what;
    int position;
    int remain;
    int direction;
    PassRules rules;
    PassResult result;
    int newPosition;
    int newRemain;
    // Expected in every row, also where newRemain is none: a refusal or an uncounted pass still
    // reports the count it found.
    int shownRemain;
};

constexpr PassRules noReduce{};
constexpr PassRules reduceIn{.reduceIn = true};
constexpr PassRules reduceOut{.reduceOut = true};
constexpr PassRules reduceBoth{.reduceIn = true, .reduceOut = true};
constexpr auto passed = PassResult::passed;
constexpr auto noneLeft = PassResult::noPassesLeft;
constexpr auto passedBack = PassResult::passedBack;

TEST(AreaPass, DecidesByPositionAndRemainingPasses) {
    // The split rows hold both ways in one number: 60203 loses 100 going in (60103) and 1 going
    // out (60202). So 60003 has nothing left for going in and is refused, though the number itself
    // is far above zero. 65535 is not split: it stays as it is even with reduceBoth.
    const std::vector<Case> cases{
        {"a free card going in may next only go out", 0, 65535, 1, reduceBoth, passed, 2, none, 65535},
        {"a free card going out may next only go in", 0, 65535, 2, reduceBoth, passed, 1, none, 65535},
        {"only in, going in", 1, 65535, 1, noReduce, passed, 2, none, 65535},
        {"only in, going out", 1, 5, 2, reduceOut, passedBack, none, none, 5},
        {"only out, going in", 2, 65535, 1, noReduce, passedBack, none, none, 65535},
        {"always free, going in", 3, 65535, 1, noReduce, passed, none, none, 65535},
        {"always free, going out", 3, 65535, 2, noReduce, passed, none, none, 65535},
        {"a deleted right, going in", -1, 0, 1, noReduce, passedBack, none, none, 0},
        {"a deleted right, going out", -1, 0, 2, noReduce, passedBack, none, none, 0},
        {"an unknown position", 7, 65535, 1, noReduce, passedBack, none, none, 65535},
        {"the last pass in", 0, 1, 1, reduceIn, passed, 2, 0, 0},
        {"no pass left: the position stays", 1, 0, 1, reduceIn, noneLeft, none, none, 0},
        {"a negative count", 0, -5, 2, reduceOut, noneLeft, none, none, -5},
        {"counts that are not used up", 0, 0, 1, reduceOut, passed, 2, none, 0},
        {"split counts, going in", 0, 60203, 1, reduceIn, passed, 2, 60103, 60103},
        {"split counts, going out", 0, 60203, 2, reduceOut, passed, 1, 60202, 60202},
        {"split counts without passes in", 0, 60003, 1, reduceBoth, noneLeft, none, none, 60003},
        {"split counts beyond 65535", 0, 70000, 1, reduceIn, passed, 2, 69900, 69900},
        {"direction 3 counts as out", 0, 5, 3, reduceBoth, passed, 1, none, 5},
        {"direction 3 is no way out", 2, 5, 3, reduceBoth, passedBack, none, none, 5},
        {"direction 3 passes where all ways are free", 3, 5, 3, reduceBoth, passed, none, none, 5},
    };
    for (const Case& c : cases) {
        const PassDecision decision = decidePass(c.position, c.remain, c.direction, c.rules);
        // A failed EXPECT does not end the loop, so the row's text is what tells the failures
        // apart.
        EXPECT_EQ(decision.result, c.result) << c.what;
        EXPECT_EQ(decision.position.value_or(none), c.newPosition) << c.what;
        EXPECT_EQ(decision.remain.value_or(none), c.newRemain) << c.what;
        EXPECT_EQ(decision.shownRemain, c.shownRemain) << c.what;
    }
}

} // namespace
} // namespace Q7
