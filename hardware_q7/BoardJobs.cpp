#include "hardware_q7/BoardJobs.h"

#include "host/Log.h"

namespace Q7 {

// Runs the board's jobs until none is left.
class BoardJobs::Turn : public host::TQRunnableEx {
public:
    Turn(BoardJobs& owner, std::string board) : owner{owner}, board{std::move(board)} {}

    int run() override {
        while (auto job = owner.next(board)) {
            try {
                job->run();
            } catch (const std::exception& error) {
                host::TQLogPool::write(host::LogLevel::error, "a right job failed: " + std::string{error.what()});
            }
        }
        return 0;
    }

private:
    BoardJobs& owner;
    const std::string board;
};

void BoardJobs::add(const std::string& board, std::unique_ptr<host::TQRunnableEx> job) {
    {
        const std::lock_guard guard{lock};
        const auto [queue, isNew] = waiting.try_emplace(board);
        queue->second.push_back(std::move(job));
        if (!isNew)
            return; // the turn that runs now takes it too
    }
    try {
        runner.addRunnableTask(std::make_unique<Turn>(*this, board));
    } catch (...) {
        const std::lock_guard guard{lock};
        waiting.erase(board); // no turn would ever come for the jobs that would join this one
        throw;
    }
}

std::unique_ptr<host::TQRunnableEx> BoardJobs::next(const std::string& board) {
    const std::lock_guard guard{lock};
    const auto queue = waiting.find(board);
    if (queue->second.empty()) {
        waiting.erase(queue);
        return nullptr;
    }
    auto job = std::move(queue->second.front());
    queue->second.pop_front();
    return job;
}

} // namespace Q7
