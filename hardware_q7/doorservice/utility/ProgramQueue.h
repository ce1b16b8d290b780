#pragma once

#include "platform/Child.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace Q7 {

// Runs programs one after the other on a thread of its own, so that no caller waits for a program to start or end.
// One that is not installed is passed over. Callable from any thread.
class ProgramQueue {
public:
    using Words = std::vector<std::string>;

    // `onFailure` is called on the queue's thread for a program that reports one.
    explicit ProgramQueue(std::function<void()> onFailure = [] {}) : onFailure{std::move(onFailure)} {}
    ~ProgramQueue() { stop(); }
    ProgramQueue(const ProgramQueue&) = delete;
    ProgramQueue& operator=(const ProgramQueue&) = delete;

    // The result is ready once the program has ended or was dropped, as it is when too many are waiting.
    std::future<void> append(Words words);

    // Ends the program that runs and drops those that wait.
    void cutOff();

    // The same, and waits for the thread. The next `append` starts another; none may come meanwhile.
    void stop();

private:
    struct Program {
        Words words;
        std::promise<void> ended{}; // by its destruction
    };

    void work(const std::stop_token& stop);
    void run(const Words& words, std::unique_lock<std::mutex>& held);

    const std::function<void()> onFailure;
    std::mutex lock; // guards everything below
    std::condition_variable_any hasProgram;
    std::deque<Program> waiting;
    std::unique_ptr<platform::Child> running;
    std::uint64_t cutOffCount = 0;
    std::jthread thread;
};

} // namespace Q7
