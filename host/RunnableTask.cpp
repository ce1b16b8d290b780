#include "host/RunnableTask.h"

namespace host {

void CRunnableTask::addRunnableTask(std::unique_ptr<TQRunnableEx> job) {
    const std::lock_guard guard{lock};
    if (!pool)
        pool = std::make_unique<TQThreadPoolEx>(1, "background jobs");
    pool->add(std::move(job));
}

TQThreadPoolEx* CRunnableTask::currentPool() {
    const std::lock_guard guard{lock};
    return pool.get();
}

void CRunnableTask::waitRunnableTask() {
    if (TQThreadPoolEx* const current = currentPool())
        current->waitUntilIdle();
}

bool CRunnableTask::waitRunnableTask(std::chrono::milliseconds timeout) {
    TQThreadPoolEx* const current = currentPool();
    return current == nullptr || current->waitUntilIdle(timeout);
}

int CRunnableTask::unfinishedJobs() {
    TQThreadPoolEx* const current = currentPool();
    return current ? current->unfinishedCount() : 0;
}

} // namespace host
