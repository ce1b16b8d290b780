#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace Q7 {

// Within some seconds of a swipe that passed it, the same number may not pass again. A number is kept only while
// its last pass can still refuse one, so that strangers' numbers cannot fill the memory: the table holds about twice
// the numbers that passed within one period at most. Any thread may call any member; one lock guards the table.
class RepeatGuard {
public:
    // Whether the number may pass at `now`, by the last pass kept for it; when it may, `now` becomes its last pass.
    // Each call costs a look-up, except that a table that has doubled since it was last pruned is pruned first.
    bool admit(std::string_view number, std::int64_t now, std::int64_t seconds);

    // The numbers kept.
    std::size_t size() const;

private:
    void prune(std::int64_t now, std::int64_t seconds);

    mutable std::mutex lock;
    std::map<std::string, std::int64_t, std::less<>> lastPass; // seconds of the clock
    static constexpr std::size_t smallestPruneSize = 1024;
    std::size_t pruneAt = smallestPruneSize; // the size that sets off the next pruning
};

} // namespace Q7
