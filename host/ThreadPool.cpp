#include "host/ThreadPool.h"

#include "host/Log.h"

#include <cerrno>
#include <system_error>

namespace host {

TQThreadPoolEx::TQThreadPoolEx(int threadCount, std::string name) : name{std::move(name)} {
    for (int started = 0; started < threadCount; ++started) {
        constexpr int evenIfActive = 1;
        if (activate(THR_NEW_LWP | THR_JOINABLE, 1, evenIfActive) != 0 && started == 0)
            throw std::system_error{errno, std::generic_category(), "cannot start a thread"};
    }
}

TQThreadPoolEx::~TQThreadPoolEx() {
    {
        const std::lock_guard guard{lock};
        closing = true;
    }
    changed.notify_all();
    ACE_Task_Base::wait();
}

void TQThreadPoolEx::add(std::unique_ptr<TQRunnableEx> job) {
    const std::lock_guard guard{lock};
    waiting.push_back(std::move(job));
    ++unfinished;
    changed.notify_all();
}

void TQThreadPoolEx::waitUntilIdle() {
    std::unique_lock guard{lock};
    changed.wait(guard, [this] { return unfinished == 0; });
}

int TQThreadPoolEx::svc() {
    while (auto job = takeJob()) {
        try {
            job->run();
        } catch (const std::exception& error) {
            TQLogPool::write(LogLevel::error, name + ": a job failed: " + error.what());
        }
        job.reset();

        const std::lock_guard guard{lock};
        --unfinished;
        changed.notify_all();
    }
    return 0;
}

std::unique_ptr<TQRunnableEx> TQThreadPoolEx::takeJob() {
    std::unique_lock guard{lock};
    changed.wait(guard, [this] { return closing || !waiting.empty(); });
    if (waiting.empty())
        return nullptr;
    auto job = std::move(waiting.front());
    waiting.pop_front();
    return job;
}

} // namespace host
