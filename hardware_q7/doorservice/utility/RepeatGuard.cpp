#include "hardware_q7/doorservice/utility/RepeatGuard.h"

namespace Q7 {
namespace {

// Two for each new number keep the table from growing on expired ones, and shrink it once nobody passes twice.
constexpr int dropsPerAdmit = 2;

// A last pass after `now` is one from before the clock was set back: it refuses nothing, or a clock set back by
// hours would bar everybody who passed shortly before for as long.
bool refuses(std::int64_t lastPass, std::int64_t now, std::int64_t seconds) {
    return lastPass <= now && now < lastPass + seconds;
}

} // namespace

bool RepeatGuard::admit(std::string_view number, std::int64_t now, std::int64_t seconds) {
    const std::lock_guard guard{lock};
    dropExpired(now, seconds);
    if (const auto found = index.find(number); found != index.end()) {
        const auto pass = found->second;
        const bool refused = refuses(pass->time, now, seconds);
        if (refused && refusal == Refusal::keepsTime)
            return false;
        pass->time = now;
        passes.splice(passes.end(), passes, pass);
        return !refused;
    }
    passes.push_back({std::string{number}, now});
    index.emplace(passes.back().number, std::prev(passes.end()));
    return true;
}

std::size_t RepeatGuard::size() const {
    const std::lock_guard guard{lock};
    return index.size();
}

// A number whose last pass refuses nothing any more is as good as one never seen.
void RepeatGuard::dropExpired(std::int64_t now, std::int64_t seconds) {
    for (int dropped = 0; dropped < dropsPerAdmit && !passes.empty(); ++dropped) {
        const Pass& oldest = passes.front();
        if (refuses(oldest.time, now, seconds))
            return;
        index.erase(oldest.number);
        passes.pop_front();
    }
}

} // namespace Q7
