#include "host/RunnableTask.h"

namespace host {

void CRunnableTask::addRunnableTask(std::unique_ptr<TQRunnableEx> job) {
    const std::lock_guard guard{lock};
    if (!pool)
        pool = std::make_unique<TQThreadPoolEx>(1, "background jobs");
    pool->add(std::move(job));
}

void CRunnableTask::waitRunnableTask() {
    std::unique_lock guard{lock};
    TQThreadPoolEx* const current = pool.get();
    guard.unlock(); // a running job may add another
    if (current)
        current->waitUntilIdle();
}

} // namespace host
