#pragma once

#include "host/InterfaceContainer.h"

#include <ace/Task.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

// What a job shows of itself while it waits and runs: a name, and attributes such as "percent". Any thread may read
// and change it, also once the job is gone.
class JobState {
public:
    std::string name() const;
    void setName(std::string name);

    // Empty when the job has not set it.
    std::string attribute(std::string_view key) const;
    void setAttribute(const std::string& key, std::string value);

    // Once the job has run and is destroyed.
    bool isFinished() const;
    void finish();

private:
    mutable std::mutex lock; // guards everything below
    std::string jobName;
    std::map<std::string, std::string, std::less<>> attributes;
    bool finished = false;
};

// A background job.
class TQRunnableEx : public IAny {
public:
    // Here, so that the state is made by the host: it may outlive a module that made the job.
    TQRunnableEx();

    virtual int run() = 0;

    JobState& state() const { return *shown; }
    std::shared_ptr<JobState> sharedState() const { return shown; }

private:
    std::shared_ptr<JobState> shown;
};

// The jobs that the pools of this process were given last, the oldest first: what a host shows of the work that
// goes on in the background.
std::vector<std::shared_ptr<const JobState>> recentJobs();

// Threads that start jobs in the order they were added. A job that throws is logged and costs no thread.
class TQThreadPoolEx : private ACE_Task_Base {
public:
    // Throws std::system_error when not one thread can be started.
    TQThreadPoolEx(int threadCount, std::string name);

    // Runs the jobs that are left.
    ~TQThreadPoolEx() override;

    void add(std::unique_ptr<TQRunnableEx> job);

    // Returns when every job has run and is destroyed.
    void waitUntilIdle();
    // The same, or false after that long.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

    // The jobs that wait or run.
    int unfinishedCount();

private:
    int svc() override;

    // Waits for a job; null when the thread is to end.
    std::unique_ptr<TQRunnableEx> takeJob();

    const std::string name;
    std::mutex lock; // guards everything below
    std::condition_variable changed;
    std::deque<std::unique_ptr<TQRunnableEx>> waiting;
    int unfinished = 0; // waiting or running
    bool closing = false;
};

} // namespace host
