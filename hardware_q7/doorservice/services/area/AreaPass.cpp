#include "hardware_q7/doorservice/services/area/AreaPass.h"

namespace Q7 {
namespace {

bool mayGo(int position, int direction) {
    return position == position::free || position == position::always ||
           (position == position::onlyIn && direction == goingIn) ||
           (position == position::onlyOut && direction == goingOut);
}

bool usesUpAPass(int direction, PassRules rules) {
    return (direction == goingIn && rules.reduceIn) || (direction == goingOut && rules.reduceOut);
}

// The remaining value after one pass in that direction; none when no pass is left.
std::optional<int> afterOnePass(int remain, int direction) {
    if (remain < splitBase)
        return remain < 1 ? std::nullopt : std::optional{remain - 1};
    int in = (remain - splitBase) / 100;
    int out = (remain - splitBase) % 100;
    int& count = direction == goingIn ? in : out;
    if (count == 0)
        return std::nullopt;
    --count;
    return splitBase + 100 * in + out;
}

} // namespace

PassDecision decidePass(int position, int remain, int direction, PassRules rules) {
    const PassDecision refused{PassResult::passedBack, std::nullopt, std::nullopt, remain};
    if (!mayGo(position, direction))
        return refused;

    PassDecision passed = refused;
    passed.result = PassResult::passed;
    if (position != position::always)
        passed.position = direction == goingIn ? position::onlyOut : position::onlyIn;
    if (remain == unlimitedPasses || !usesUpAPass(direction, rules))
        return passed;

    passed.remain = afterOnePass(remain, direction);
    if (!passed.remain) {
        PassDecision used = refused;
        used.result = PassResult::noPassesLeft;
        return used;
    }
    passed.shownRemain = *passed.remain;
    return passed;
}

} // namespace Q7
