#pragma once

#include "host/ThreadPool.h"

#include <memory>
#include <mutex>

namespace host {

// Runs a driver's background jobs.
class CRunnableTask {
public:
    // Without a pool, the first job brings one of a single thread.
    explicit CRunnableTask(std::unique_ptr<TQThreadPoolEx> pool) : pool{std::move(pool)} {}

    void addRunnableTask(std::unique_ptr<TQRunnableEx> job);

    // Returns when no job waits or runs.
    void waitRunnableTask();
    // The same, or false after that long.
    bool waitRunnableTask(std::chrono::milliseconds timeout);

    // The jobs that wait or run; 0 before the first.
    int unfinishedJobs();

private:
    // Without holding the lock while it is used, for a running job may add another.
    TQThreadPoolEx* currentPool();

    std::mutex lock; // guards the pointer `pool`, which never changes once it is set
    std::unique_ptr<TQThreadPoolEx> pool;
};

} // namespace host
