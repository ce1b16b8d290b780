#include "bench/Runs.h"
#include "bench/Sockets.h"
#include "bench/Swipe.h"

#include <algorithm>
#include <cstdio>

#include <poll.h>
#include <sys/socket.h>

namespace bench {
namespace {

constexpr std::uint8_t greeting = 0xCA;

struct Connection {
    platform::FileDescriptor socket;
    std::vector<std::uint8_t> received;
    bool hasEnded = false;
};

// Takes in whatever has come on the connections until each satisfies `isDone`, or the time is up.
template <class Done>
void gather(std::vector<Connection>& connections, std::chrono::seconds patience, Done isDone) {
    const auto deadline = Clock::now() + patience;
    std::vector<pollfd> waiting(connections.size());
    while (Clock::now() < deadline) {
        std::size_t open = 0;
        for (std::size_t at = 0; at < connections.size(); ++at) {
            const bool isWaiting = !connections[at].hasEnded && !isDone(connections[at]);
            waiting[at] = {isWaiting ? connections[at].socket.get() : -1, POLLIN, 0};
            open += isWaiting ? 1 : 0;
        }
        if (open == 0)
            return;
        if (::poll(waiting.data(), waiting.size(), 100) <= 0)
            continue;
        for (std::size_t at = 0; at < connections.size(); ++at) {
            if ((waiting[at].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            const auto bytes = receiveUntil(connections[at].socket, Clock::now());
            connections[at].hasEnded = bytes.empty();
            connections[at].received.insert(connections[at].received.end(), bytes.begin(), bytes.end());
        }
    }
}

std::uint32_t ackNoOf(std::size_t index) {
    return static_cast<std::uint32_t>(index) + 1;
}

} // namespace

int runTcp(const TcpRun& run) {
    std::vector<Connection> connections;
    for (int count = 0; count < run.controllers; ++count)
        connections.push_back({tcpController(run.port), {}, false});
    const auto isGreeted = [](const Connection& c) { return !c.received.empty() && c.received.front() == greeting; };
    gather(connections, std::chrono::seconds{run.seconds}, isGreeted);
    const auto greeted = std::ranges::count_if(connections, isGreeted);

    for (std::size_t at = 0; at < connections.size(); ++at) {
        if (isGreeted(connections[at]))
            sendAll(connections[at].socket, prefixed(swipeText(cardOf(static_cast<std::uint32_t>(at)), ackNoOf(at))));
    }
    const auto isServed = [&](const Connection& c) {
        const auto acks = acknowledgements(c.received);
        const std::size_t at = static_cast<std::size_t>(&c - connections.data());
        return std::ranges::find(acks, ackNoOf(at)) != acks.end();
    };
    gather(connections, std::chrono::seconds{run.seconds}, isServed);
    const auto served = static_cast<std::size_t>(std::ranges::count_if(connections, isServed));
    const auto ended = std::ranges::count_if(connections, [](const Connection& c) { return c.hasEnded; });
    std::printf("connections=%d\ngreeted=%td\nserved=%zu\nended=%td\n", run.controllers, greeted, served, ended);
    return static_cast<int>(served) == run.controllers ? 0 : 1;
}

} // namespace bench
