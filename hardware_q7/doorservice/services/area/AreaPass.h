#pragma once

#include <cstdint>
#include <optional>

// Whether a card may pass into or out of an area, from what the area server keeps of it.
namespace Q7 {

// Directions of a query; any other byte counts as out, except that it never uses up a pass.
constexpr int goingIn = 1;
constexpr int goingOut = 2;

// The anti-passback position of a card: the way that it may pass next. Any other value bars it both ways.
namespace position {
constexpr int free = 0;    // either way, also for a card without an entry
constexpr int onlyIn = 1;  // after it went out
constexpr int onlyOut = 2; // after it went in
constexpr int always = 3;  // either way, and a pass does not change it
constexpr int barred = -1; // what a deleted right leaves
} // namespace position

// The remaining passes of a card: this value for none counted, one count below `splitBase`, or from it on
// `splitBase` + 100 x passes in + passes out.
constexpr int unlimitedPasses = 65535;
constexpr int splitBase = 60000;

// The controller's result codes that the area server answers with.
enum class PassResult : std::uint8_t { passed = 0, noPassesLeft = 3, passedBack = 11 };

struct PassDecision {
    PassResult result;
    std::optional<int> position; // the one to write; none for no change
    std::optional<int> remain;   // the same
    int shownRemain;             // the remaining value that the log shows: the one written, else the one read
};

struct PassRules {
    bool reduceIn = false;  // a pass in uses up a remaining pass
    bool reduceOut = false; // the same for a pass out
};

// A refusal changes nothing.
PassDecision decidePass(int position, int remain, int direction, PassRules rules);

} // namespace Q7
