#pragma once

#include "host/InterfaceContainer.h"

#include <ace/Task.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace host {

// A background job.
class TQRunnableEx : public IAny {
public:
    virtual int run() = 0;
};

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
