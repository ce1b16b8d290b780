#pragma once

#include "host/RunnableTask.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Q7 {

// Runs the background jobs of each controller one after the other, in the order in which they were added, however
// many threads the runner has; jobs of different controllers may run side by side. Any thread may add jobs.
class BoardJobs {
public:
    // Hands a job to the threads that run it; may throw when it cannot.
    using Schedule = std::function<void(std::unique_ptr<host::TQRunnableEx>)>;

    explicit BoardJobs(Schedule schedule) : schedule{std::move(schedule)} {}
    explicit BoardJobs(host::CRunnableTask& runner)
        : BoardJobs{[&runner](std::unique_ptr<host::TQRunnableEx> job) { runner.addRunnableTask(std::move(job)); }} {}

    // When the job cannot be scheduled, the exception comes through and the job is dropped; the jobs that other
    // threads added for the board meanwhile stay, and run with the board's next job.
    void add(const std::string& board, std::unique_ptr<host::TQRunnableEx> job);

    // Returns once the board has no job that waits or runs, leaving out jobs that wait for the board's next job as
    // `add` describes. Never call it from a job of the same board.
    void waitUntilIdle(const std::string& board);

private:
    class Turn;

    struct Queue {
        std::deque<std::unique_ptr<host::TQRunnableEx>> jobs;
        bool hasTurn = false; // a turn, a job on the runner, has been handed over and will run them
    };

    // The next job of the board, or null once it has none, and then the board's turn has ended.
    std::unique_ptr<host::TQRunnableEx> next(const std::string& board);

    const Schedule schedule;
    std::mutex lock;              // guards `waiting`
    std::condition_variable idle; // a board left `waiting`, or lost its turn
    // A board is here from its first job until its turn has run the last one.
    std::map<std::string, Queue, std::less<>> waiting;
};

} // namespace Q7
