#include "host/GroupCommit.h"

#include <utility>

namespace host {

void GroupCommit::submit(HostWrite& write) {
    std::unique_lock guard{lock};
    queued.push_back(&write);
    // The batch that takes this write is the one that starts next; it has ended once `committedBatches` has passed
    // this mark.
    const std::size_t mine = committedBatches + (isCommitting ? 2 : 1);
    batchDone.wait(guard, [&] { return committedBatches >= mine || !isCommitting; });
    if (committedBatches >= mine)
        return;

    // Nobody commits: this thread runs the batch, its own write among those queued.
    isCommitting = true;
    const std::vector<HostWrite*> batch = std::exchange(queued, {});
    guard.unlock();
    const auto ended = [&] {
        guard.lock();
        isCommitting = false;
        ++committedBatches;
        batchDone.notify_all();
    };
    try {
        commit(batch);
    } catch (...) {
        ended(); // the writes of the batch count as failed
        throw;
    }
    ended();
}

std::size_t GroupCommit::waiting() const {
    const std::lock_guard guard{lock};
    return queued.size();
}

} // namespace host
