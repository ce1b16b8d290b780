#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Q7 {

// Run-log lines for a standard output that nobody watches as they come, such as a file or a pipe: a thread of its
// own converts them to UTF-8 and writes them in blocks, at most `delay` after they came and all of them when it
// ends, so that the threads that log never wait for the console.
class ConsoleBlocks {
public:
    static constexpr std::chrono::milliseconds delay{50};

    ConsoleBlocks();
    ~ConsoleBlocks(); // writes what is left

    ConsoleBlocks(const ConsoleBlocks&) = delete;
    ConsoleBlocks& operator=(const ConsoleBlocks&) = delete;

    // GBK lines, as the console would get them, one after another; `ends` gives where each of them ends in `lines`.
    // Never waits for a write.
    void append(std::string_view lines, const std::vector<std::size_t>& ends);

private:
    void run(const std::stop_token& stop);

    // Each line is converted by itself, as it would be on its own.
    static std::string converted(std::string_view lines, const std::vector<std::size_t>& ends);

    std::mutex lock; // guards what follows
    std::condition_variable_any isFull;
    std::string waiting;
    std::vector<std::size_t> lineEnds; // in `waiting`

    std::jthread writer; // last, so that it ends before the rest goes
};

} // namespace Q7
