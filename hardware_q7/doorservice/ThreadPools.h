#pragma once

#include <ace/Synch.h>
#include <ace/Task.h>
#include <ace/Thread_Semaphore.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace Q7 {

// Workers that take jobs off one queue, oldest first. An exception ends its job, not the worker.
class Msg_Thread_Pool : public ACE_Task<ACE_MT_SYNCH> {
public:
    using Job = std::function<void()>;

    static constexpr std::size_t maxWaitingMessages = 50'000;

    Msg_Thread_Pool() : Msg_Thread_Pool{maxWaitingMessages} {}

    // False when not all of the threads could be had. `stop` must follow either way.
    bool start(int threadCount);

    // Never waits. False when the queue is full or no worker would take the job. An empty job is the quit marker,
    // which ends one worker and is always taken. Callable from any thread.
    bool enqueue(Job job);

    // Returns when every job is done and every worker has ended; the pool can then be started again.
    // `number` is for the log.
    void stop(int number);

    // Runs a job on the calling thread as a worker would, but without its lines.
    static void runHere(const Job& job);

protected:
    explicit Msg_Thread_Pool(std::size_t maxWaiting) : maxWaiting{maxWaiting} {}

    int svc() override;

    // Waits for the next job. False when the queue has failed.
    bool takeJob(Job& job);
    std::size_t waitingCount() { return msg_queue()->message_count(); }

    ACE_Thread_Semaphore workerHasBegun{0}; // released at the start of `svc`

private:
    // Called by each worker as it ends. The last one is replaced unless the pool is stopping.
    int close(u_long flags) override;

    void logEnqueue() const;

    // With `lock` held.
    bool startWorker();
    bool append(Job job);

    const std::size_t maxWaiting;
    std::atomic<std::int64_t> busySince = 0; // seconds since 1970; 0 between messages
    // Jobs put on the queue and not yet taken, for a glance without the queue's lock. A worker may take a job
    // before its producer has counted it, so it can be below zero for a moment.
    std::atomic<std::int64_t> takeable = 0;

    std::mutex lock; // guards what follows, and that no job gets behind the quit markers of a stop
    int runningThreads = 0;
    bool isOpen = false;
};

// The same for the jobs that store pass records. Its queue has no limit.
class DB_Thread_Pool final : public Msg_Thread_Pool {
public:
    DB_Thread_Pool() : Msg_Thread_Pool{SIZE_MAX} {}

private:
    int svc() override;
};

} // namespace Q7
