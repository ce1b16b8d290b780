#include "hardware_q7/doorservice/utility/ConsoleBlocks.h"

#include "platform/CodePage.h"
#include "platform/Console.h"

namespace Q7 {
namespace {

// Past it a block goes out at once, which bounds what waits in memory.
constexpr std::size_t fullBlock = 1U << 20U;

} // namespace

ConsoleBlocks::ConsoleBlocks() : writer{[this](const std::stop_token& stop) { run(stop); }} {}

ConsoleBlocks::~ConsoleBlocks() {
    writer.request_stop();
    writer.join();
}

void ConsoleBlocks::append(std::string_view lines, const std::vector<std::size_t>& ends) {
    const std::lock_guard guard{lock};
    const std::size_t begin = waiting.size();
    waiting.append(lines);
    for (const std::size_t end : ends)
        lineEnds.push_back(begin + end);
    if (waiting.size() >= fullBlock)
        isFull.notify_one();
}

void ConsoleBlocks::run(const std::stop_token& stop) {
    std::string lines;
    std::vector<std::size_t> ends;
    for (bool isLast = false; !isLast;) {
        {
            std::unique_lock guard{lock};
            isFull.wait_for(guard, stop, delay, [this] { return waiting.size() >= fullBlock; });
            isLast = stop.stop_requested();
            lines.swap(waiting);
            ends.swap(lineEnds);
        }
        platform::writeConsoleText(converted(lines, ends));
        lines.clear();
        ends.clear();
    }
}

std::string ConsoleBlocks::converted(std::string_view lines, const std::vector<std::size_t>& ends) {
    std::string text;
    text.reserve(lines.size() + lines.size() / 2);
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
        text += platform::gbkToUtf8(lines.substr(begin, end - begin));
        begin = end;
    }
    return text;
}

} // namespace Q7
