#include "host/ThreadPool.h"

#include "host/Log.h"

#include <cerrno>
#include <system_error>

namespace host {
namespace {

constexpr std::size_t jobsShown = 16;

std::mutex recentLock; // guards `recent`
std::deque<std::shared_ptr<const JobState>> recent;

void show(std::shared_ptr<const JobState> state) {
    const std::lock_guard guard{recentLock};
    recent.push_back(std::move(state));
    if (recent.size() > jobsShown)
        recent.pop_front();
}

} // namespace

std::string JobState::name() const {
    const std::lock_guard guard{lock};
    return jobName;
}

void JobState::setName(std::string name) {
    const std::lock_guard guard{lock};
    jobName = std::move(name);
}

std::string JobState::attribute(std::string_view key) const {
    const std::lock_guard guard{lock};
    const auto found = attributes.find(key);
    return found == attributes.end() ? std::string{} : found->second;
}

void JobState::setAttribute(const std::string& key, std::string value) {
    const std::lock_guard guard{lock};
    attributes[key] = std::move(value);
}

bool JobState::isFinished() const {
    const std::lock_guard guard{lock};
    return finished;
}

void JobState::finish() {
    const std::lock_guard guard{lock};
    finished = true;
}

TQRunnableEx::TQRunnableEx() : shown{std::make_shared<JobState>()} {}

std::vector<std::shared_ptr<const JobState>> recentJobs() {
    const std::lock_guard guard{recentLock};
    return {recent.begin(), recent.end()};
}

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
    show(job->sharedState());
    const std::lock_guard guard{lock};
    waiting.push_back(std::move(job));
    ++unfinished;
    changed.notify_all();
}

void TQThreadPoolEx::waitUntilIdle() {
    std::unique_lock guard{lock};
    changed.wait(guard, [this] { return unfinished == 0; });
}

bool TQThreadPoolEx::waitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock guard{lock};
    return changed.wait_for(guard, timeout, [this] { return unfinished == 0; });
}

int TQThreadPoolEx::unfinishedCount() {
    const std::lock_guard guard{lock};
    return unfinished;
}

int TQThreadPoolEx::svc() {
    while (auto job = takeJob()) {
        const std::shared_ptr<JobState> state = job->sharedState();
        try {
            job->run();
        } catch (const std::exception& error) {
            TQLogPool::write(LogLevel::error, name + ": a job failed: " + error.what());
        } catch (...) {
            TQLogPool::write(LogLevel::error, name + ": a job failed with an exception that tells nothing of itself");
        }
        job.reset();
        state->finish();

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
