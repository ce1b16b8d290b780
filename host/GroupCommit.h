#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace platform::odbc {
class Connection;
}

namespace host {

// One user's work on the host database, and whether its transaction was committed.
struct HostWrite {
    const std::function<void(platform::odbc::Connection&)>& work;
    bool succeeded = false;
};

// Lets the threads that write at the same moment share one commit. The first to come commits its write at once;
// those that come meanwhile wait, and the first of them then commits all of theirs together, so that a disk that
// syncs a few hundred times a second still takes as many writes as there are threads waiting. Each returns only
// once its own batch has been committed, or has failed.
class GroupCommit {
public:
    using Batch = std::span<HostWrite* const>;

    // `commit` runs a batch and sets `succeeded` of each write; it is called on one thread at a time.
    explicit GroupCommit(std::function<void(Batch)> commit) : commit{std::move(commit)} {}

    void submit(HostWrite& write);

    // The writes that wait for the next batch.
    std::size_t waiting() const;

private:
    const std::function<void(Batch)> commit;
    mutable std::mutex lock;
    std::condition_variable batchDone;
    std::vector<HostWrite*> queued;   // the next batch
    bool isCommitting = false;        // a batch runs, outside `lock`
    std::size_t committedBatches = 0; // batches ended, so that a waiter knows when its own has
};

} // namespace host
