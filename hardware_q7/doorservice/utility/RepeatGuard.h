#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace Q7 {

// Within some seconds of a swipe that passed it, the same number may not pass again. So that strangers' numbers cannot
// fill the memory, each call drops up to two numbers whose last pass refuses nothing any more, taken in the order of
// their last passes from the one longest ago; a number still in force there holds back those behind it. So no call
// does more than a look-up and two removals, however many numbers are kept. Any thread may call any member; one lock
// guards the table.
class RepeatGuard {
public:
    enum class Refusal {
        keepsTime,  // a refused number keeps the time of its last pass
        renewsTime, // it counts as passed at `now`, so that it stays refused while it keeps coming
    };

    explicit RepeatGuard(Refusal refusal = Refusal::keepsTime) : refusal{refusal} {}

    // Whether the number may pass at `now`: not when its last pass kept is at or before `now` and fewer than
    // `seconds` before it. A last pass after `now`, which the clock set back leaves, refuses nothing. When it may,
    // `now` becomes its last pass.
    bool admit(std::string_view number, std::int64_t now, std::int64_t seconds);

    // The numbers kept.
    std::size_t size() const;

private:
    struct Pass {
        std::string number;
        std::int64_t time; // seconds of the clock
    };

    void dropExpired(std::int64_t now, std::int64_t seconds); // guarded

    const Refusal refusal;
    mutable std::mutex lock;
    std::list<Pass> passes; // by their last pass, the longest ago first; guarded
    std::map<std::string_view, std::list<Pass>::iterator, std::less<>> index; // into `passes`; guarded
};

} // namespace Q7
