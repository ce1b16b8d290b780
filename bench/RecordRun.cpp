#include "bench/Runs.h"
#include "bench/Samples.h"
#include "bench/Sockets.h"
#include "bench/Swipe.h"

#include <algorithm>
#include <cstdio>

#include <poll.h>

namespace bench {
namespace {

constexpr auto patience = std::chrono::seconds{2};

// A controller that reports its stored records one at a time: the next once the last one is confirmed. A record
// left unconfirmed for too long is sent again, as a controller does.
struct Reporter {
    platform::FileDescriptor socket;
    std::uint32_t first = 0; // its first record's flag
    int done = 0;            // records confirmed
    Clock::time_point sentAt;

    std::uint32_t flag() const { return first + static_cast<std::uint32_t>(done); }

    void send() {
        sentAt = Clock::now();
        sendAll(socket, cardRecord(cardOf(flag() % 100'000), flag()));
    }

    // Takes what has come, and sends the next record once the last one is confirmed, until `total` are.
    void hear(Clock::time_point now, int total, Samples& samples) {
        for (auto datagram = receiveUntil(socket, now); !datagram.empty(); datagram = receiveUntil(socket, now)) {
            const auto flags = confirmations(datagram);
            if (done == total || std::ranges::find(flags, flag()) == flags.end())
                continue;
            samples.add(Clock::now() - sentAt);
            ++done;
            if (done < total)
                send();
        }
    }
};

} // namespace

int runRecords(const RecordRun& run) {
    std::vector<Reporter> reporters;
    reporters.reserve(static_cast<std::size_t>(run.controllers));
    for (int count = 0; count < run.controllers; ++count)
        reporters.push_back({udpController(run.port), static_cast<std::uint32_t>(count + 1) * 1'000'000U, 0, {}});

    Samples samples;
    int resent = 0;
    const auto startedAt = Clock::now();
    std::ranges::for_each(reporters, &Reporter::send);
    std::vector<pollfd> waiting;
    waiting.reserve(reporters.size());
    for (const Reporter& reporter : reporters)
        waiting.push_back({reporter.socket.get(), POLLIN, 0});
    const auto isDone = [&](const Reporter& reporter) { return reporter.done == run.recordsEach; };
    while (!std::ranges::all_of(reporters, isDone)) {
        ::poll(waiting.data(), waiting.size(), 50);
        const auto now = Clock::now();
        for (std::size_t at = 0; at < reporters.size(); ++at) {
            Reporter& reporter = reporters[at];
            if (isDone(reporter))
                continue;
            if ((waiting[at].revents & POLLIN) != 0) {
                reporter.hear(now, run.recordsEach, samples);
            } else if (now - reporter.sentAt > patience) {
                ++resent;
                reporter.send();
            }
        }
    }
    const std::chrono::duration<double> elapsed = Clock::now() - startedAt;
    const auto confirmed = samples.size();
    std::printf("rate_per_s=%.0f\nconfirmed=%zu\nresent=%d\nseconds=%.3f\nmedian_us=%.1f\np99_us=%.1f\n",
                static_cast<double>(confirmed) / elapsed.count(), confirmed, resent, elapsed.count(),
                samples.percentile(0.5), samples.percentile(0.99));
    return resent == 0 ? 0 : 1;
}

} // namespace bench
