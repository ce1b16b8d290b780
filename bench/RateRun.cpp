#include "bench/Runs.h"
#include "bench/Samples.h"
#include "bench/Sockets.h"
#include "bench/Swipe.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include <poll.h>

namespace bench {
namespace {

constexpr auto patience = std::chrono::seconds{2};

// A controller that sends its next swipe once the last one is acknowledged, or has waited for it in vain.
struct Controller {
    platform::FileDescriptor socket;
    int left = 0;
    std::uint32_t waitingFor = 0; // 0 when nothing is on its way
    Clock::time_point sentAt;
};

} // namespace

int runRate(const RateRun& run) {
    std::vector<Controller> controllers;
    for (int count = 0; count < run.controllers; ++count)
        controllers.push_back({udpController(run.port), run.swipesEach, 0, {}});
    std::mt19937 random{11};
    std::uniform_int_distribution<std::uint32_t> entry{0, run.entries - 1};
    std::uint32_t nextAck = 1;
    const auto sendNext = [&](Controller& controller) {
        if (controller.left == 0) {
            controller.waitingFor = 0;
            return;
        }
        --controller.left;
        controller.waitingFor = nextAck++;
        const std::string text = swipeText(cardOf(entry(random)), controller.waitingFor);
        controller.sentAt = Clock::now();
        sendAll(controller.socket, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    };

    Samples samples;
    int lost = 0;
    int opened = 0;
    const auto startedAt = Clock::now();
    std::ranges::for_each(controllers, sendNext);
    std::vector<pollfd> waiting;
    for (const Controller& controller : controllers)
        waiting.push_back({controller.socket.get(), POLLIN, 0});
    for (;;) {
        const bool isDone = std::ranges::all_of(controllers, [](const Controller& c) { return c.waitingFor == 0; });
        if (isDone)
            break;
        ::poll(waiting.data(), waiting.size(), 50);
        const auto now = Clock::now();
        for (std::size_t at = 0; at < controllers.size(); ++at) {
            Controller& controller = controllers[at];
            if ((waiting[at].revents & POLLIN) != 0) {
                for (auto datagram = receiveUntil(controller.socket, now); !datagram.empty();
                     datagram = receiveUntil(controller.socket, now)) {
                    opened += holdsRemoteOpen(datagram) ? 1 : 0;
                    const auto acks = acknowledgements(datagram);
                    if (controller.waitingFor != 0 && std::ranges::find(acks, controller.waitingFor) != acks.end()) {
                        samples.add(Clock::now() - controller.sentAt);
                        sendNext(controller);
                    }
                }
            } else if (controller.waitingFor != 0 && now - controller.sentAt > patience) {
                ++lost;
                sendNext(controller);
            }
        }
    }
    const std::chrono::duration<double> elapsed = Clock::now() - startedAt;
    const auto answered = samples.size();
    std::printf("rate_per_s=%.0f\nanswered=%zu\nlost=%d\nopened=%d\nseconds=%.3f\nmedian_us=%.1f\n",
                static_cast<double>(answered) / elapsed.count(), answered, lost, opened, elapsed.count(),
                samples.percentile(0.5));
    return lost == 0 ? 0 : 1;
}

} // namespace bench
