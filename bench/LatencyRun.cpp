#include "bench/Registrants.h"
#include "bench/Runs.h"
#include "bench/Samples.h"
#include "bench/Sockets.h"
#include "bench/Swipe.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

namespace bench {
namespace {

constexpr auto patience = std::chrono::seconds{2};

struct Answer {
    std::optional<std::chrono::nanoseconds> elapsed; // none when the acknowledgement did not come in time
    bool opened = false;
    std::vector<std::vector<std::uint8_t>> datagrams;
};

// Sends one swipe and waits for its acknowledgement.
Answer swipe(const platform::FileDescriptor& controller, const std::string& card, std::uint32_t ackNo) {
    const std::string text = swipeText(card, ackNo);
    const auto sentAt = Clock::now();
    sendAll(controller, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    Answer answer;
    for (;;) {
        auto datagram = receiveUntil(controller, sentAt + patience);
        if (datagram.empty())
            return answer;
        answer.opened = answer.opened || holdsRemoteOpen(datagram);
        const auto acks = acknowledgements(datagram);
        answer.datagrams.push_back(std::move(datagram));
        if (std::ranges::find(acks, ackNo) != acks.end()) {
            answer.elapsed = Clock::now() - sentAt;
            return answer;
        }
    }
}

// The datagrams of an answer (the first one that was acknowledged is shown), with the sequence numbers blanked, which
// differ from sender to sender.
std::string shapeOf(const Answer& answer) {
    std::string shape;
    for (auto datagram : answer.datagrams) {
        if (datagram.size() > 28)
            datagram[26] = datagram[27] = 0;
        shape += shape.empty() ? "" : "/";
        for (const std::uint8_t byte : datagram) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", byte);
            shape += digits;
        }
    }
    return shape;
}

// Appends one new entry to a list file every so often, as an operator's edit would.
class ListAppender {
public:
    ListAppender(std::string path, std::chrono::milliseconds every)
        : thread{[this, path = std::move(path), every](const std::stop_token& stop) {
              for (std::uint32_t entry = 0; !stop.stop_requested(); ++entry) {
                  std::this_thread::sleep_for(every);
                  std::ofstream{path, std::ios::binary | std::ios::app} << cardOf(900'000'000U + entry) << "=added "
                                                                        << entry << "#" << entry << "\r\n";
                  ++appended;
              }
          }} {}

    std::atomic<int> appended = 0;

private:
    std::jthread thread;
};

} // namespace

int runLatency(const LatencyRun& run) {
    const Registrants registrants{run.port, run.registrants, run.controllersIni};
    const platform::FileDescriptor controller = udpController(run.port);
    std::mt19937 random{7};
    std::uniform_int_distribution<std::uint32_t> entry{0, run.entries - 1};
    std::uint32_t ackNo = 1;
    for (int count = 0; count < run.warmUp; ++count)
        swipe(controller, cardOf(entry(random)), ackNo++);

    std::optional<ListAppender> appender;
    if (!run.appendTo.empty())
        appender.emplace(run.appendTo, std::chrono::milliseconds{run.appendEveryMs});
    Samples samples;
    int lost = 0;
    int opened = 0;
    std::string firstShape;
    const auto endAt = Clock::now() + std::chrono::seconds{run.seconds};
    int count = 0;
    for (; run.seconds > 0 ? Clock::now() < endAt : count < run.swipes; ++count) {
        const Answer answer = swipe(controller, cardOf(entry(random)), ackNo++);
        if (firstShape.empty() && answer.elapsed)
            firstShape = shapeOf(answer);
        opened += answer.opened ? 1 : 0;
        if (answer.elapsed)
            samples.add(*answer.elapsed);
        else
            ++lost;
    }
    const int appended = appender ? appender->appended.load() : 0;
    appender.reset();
    std::printf("median_us=%.1f\np99_us=%.1f\nswipes=%d\nlost=%d\nopened=%d\nregistered=%zu\nappended=%d\n"
                "answer=%s\n",
                samples.percentile(0.5), samples.percentile(0.99), count, lost, opened, registrants.count(), appended,
                firstShape.c_str());
    return lost == 0 ? 0 : 1;
}

} // namespace bench
