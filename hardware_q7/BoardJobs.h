#pragma once

#include "host/RunnableTask.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Q7 {

// Runs the background jobs of each controller one after the other, in the order in which they were added, however
// many threads the runner has; jobs of different controllers may run side by side. Any thread may add jobs.
class BoardJobs {
public:
    explicit BoardJobs(host::CRunnableTask& runner) : runner{runner} {}

    void add(const std::string& board, std::unique_ptr<host::TQRunnableEx> job);

private:
    class Turn;

    // The next job of the board, or null once it has none, and then the board's turn has ended.
    std::unique_ptr<host::TQRunnableEx> next(const std::string& board);

    host::CRunnableTask& runner;
    std::mutex lock; // guards `waiting`
    // A board is here from its first job until its turn, a job on the runner, has run the last one.
    std::map<std::string, std::deque<std::unique_ptr<host::TQRunnableEx>>, std::less<>> waiting;
};

} // namespace Q7
