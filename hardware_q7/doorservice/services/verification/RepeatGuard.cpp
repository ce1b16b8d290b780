#include "hardware_q7/doorservice/services/verification/RepeatGuard.h"

#include <algorithm>

namespace Q7 {

bool RepeatGuard::admit(std::string_view number, std::int64_t now, std::int64_t seconds) {
    const std::lock_guard guard{lock};
    const auto found = lastPass.find(number);
    if (found != lastPass.end()) {
        if (found->second + seconds > now)
            return false;
        found->second = now;
        return true;
    }
    if (lastPass.size() >= pruneAt)
        prune(now, seconds);
    lastPass.emplace(number, now);
    return true;
}

std::size_t RepeatGuard::size() const {
    const std::lock_guard guard{lock};
    return lastPass.size();
}

// A number whose last pass refuses nothing any more is as good as one never seen.
void RepeatGuard::prune(std::int64_t now, std::int64_t seconds) {
    std::erase_if(lastPass, [&](const auto& entry) { return entry.second + seconds <= now; });
    pruneAt = std::max(smallestPruneSize, 2 * lastPass.size());
}

} // namespace Q7
