#include "hardware_q7/doorservice/utility/ProgramQueue.h"

namespace Q7 {

std::future<void> ProgramQueue::append(Words words) {
    constexpr std::size_t maxWaiting = 64;
    Program program{std::move(words)};
    std::future<void> ended = program.ended.get_future();

    const std::lock_guard guard{lock};
    if (!thread.joinable())
        thread = std::jthread{[this](const std::stop_token& stop) { work(stop); }};
    if (waiting.size() < maxWaiting)
        waiting.push_back(std::move(program));
    hasProgram.notify_one();
    return ended;
}

void ProgramQueue::cutOff() {
    const std::lock_guard guard{lock};
    ++cutOffCount;
    waiting.clear();
    if (running)
        running->kill();
}

void ProgramQueue::stop() {
    cutOff();
    std::jthread ending; // outlives the guard, so it is joined without the lock
    const std::lock_guard guard{lock};
    ending.swap(thread);
}

void ProgramQueue::work(const std::stop_token& stop) {
    std::unique_lock held{lock};
    while (hasProgram.wait(held, stop, [this] { return !waiting.empty(); })) {
        const Program program = std::move(waiting.front());
        waiting.pop_front();
        run(program.words, held);
    }
}

void ProgramQueue::run(const Words& words, std::unique_lock<std::mutex>& held) {
    const std::uint64_t countAtStart = cutOffCount;
    held.unlock();
    auto child = platform::Child::start(words);
    held.lock();
    if (!child || cutOffCount != countAtStart)
        return;

    const platform::Child& started = *(running = std::move(child));
    held.unlock();
    if (started.wait() == platform::Child::End::failed)
        onFailure();
    held.lock();
    running.reset();
}

} // namespace Q7
