#include "hardware_q7/BoardJobs.h"

#include "host/Log.h"

#include <algorithm>

namespace Q7 {

// Runs the board's jobs until none is left.
class BoardJobs::Turn : public host::TQRunnableEx {
public:
    Turn(BoardJobs& owner, std::string board) : owner{owner}, board{std::move(board)} {}

    int run() override {
        while (auto job = owner.next(board)) {
            // Whatever a job throws, the board's later jobs still run.
            try {
                job->run();
            } catch (const std::exception& error) {
                host::TQLogPool::write(host::LogLevel::error, "a right job failed: " + std::string{error.what()});
            } catch (...) {
                host::TQLogPool::write(host::LogLevel::error, "a right job failed");
            }
        }
        return 0;
    }

private:
    BoardJobs& owner;
    const std::string board;
};

void BoardJobs::add(const std::string& board, std::unique_ptr<host::TQRunnableEx> job) {
    const host::TQRunnableEx* const added = job.get();
    {
        const std::lock_guard guard{lock};
        Queue& queue = waiting[board];
        queue.jobs.push_back(std::move(job));
        if (queue.hasTurn)
            return; // the turn takes it too
        queue.hasTurn = true;
    }
    try {
        schedule(std::make_unique<Turn>(*this, board));
    } catch (...) {
        {
            const std::lock_guard guard{lock};
            // Without a turn nothing else removes the board, so it is still here.
            const auto queue = waiting.find(board);
            queue->second.hasTurn = false;
            std::erase_if(queue->second.jobs, [added](const auto& waitingJob) { return waitingJob.get() == added; });
            if (queue->second.jobs.empty())
                waiting.erase(queue);
        }
        idle.notify_all();
        throw;
    }
}

void BoardJobs::waitUntilIdle(const std::string& board) {
    std::unique_lock guard{lock};
    idle.wait(guard, [&] {
        const auto queue = waiting.find(board);
        return queue == waiting.end() || !queue->second.hasTurn;
    });
}

std::unique_ptr<host::TQRunnableEx> BoardJobs::next(const std::string& board) {
    std::unique_lock guard{lock};
    const auto queue = waiting.find(board);
    if (queue->second.jobs.empty()) {
        waiting.erase(queue);
        guard.unlock();
        idle.notify_all();
        return nullptr;
    }
    auto job = std::move(queue->second.jobs.front());
    queue->second.jobs.pop_front();
    return job;
}

} // namespace Q7
