#include "tests/support/ListServer.h"

#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tests/support/LoopbackListener.h"

#include <algorithm>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace test {
namespace {

using platform::FileDescriptor;
using Clock = std::chrono::steady_clock;

constexpr std::size_t maxRequestSize = 8 << 20;
constexpr std::size_t maxConnections = 64;
constexpr auto readPatience = std::chrono::seconds{30};
constexpr std::string_view requestEnd = "</PALDOR>";

// A small receive buffer, which the connections take over from the listener, so that a long request cannot go in
// one send of the client however the system sizes the buffers of loopback connections.
constexpr int receiveBufferSize = 64 << 10;

// The next request, up to and with its closing root tag; nothing when the client closed or took too long.
std::optional<std::string> readRequest(int socket, std::string& held, const std::stop_token& stop) {
    const auto deadline = Clock::now() + readPatience;
    for (std::size_t searchFrom = 0;;) {
        if (const std::size_t end = held.find(requestEnd, searchFrom); end != std::string::npos) {
            std::string request = held.substr(0, end + requestEnd.size());
            held.erase(0, request.size());
            return request;
        }
        // The tag may have begun in what is held.
        searchFrom = held.size() - std::min(held.size(), requestEnd.size() - 1);
        if (held.size() > maxRequestSize || !waitReadable(socket, stop, deadline))
            return std::nullopt;
        char piece[16384];
        const ssize_t got = ::recv(socket, piece, sizeof piece, 0);
        if (got <= 0)
            return std::nullopt;
        held.append(piece, static_cast<std::size_t>(got));
    }
}

} // namespace

ListServer::ListServer()
    : listener{listenOnLoopback(16, receiveBufferSize)},
      portNumber{portOf(listener)},
      acceptor{[this](const std::stop_token& stop) { acceptConnections(stop); }} {}

// The acceptor ends first, so that no connection is added while the others end.
ListServer::~ListServer() {
    acceptor.request_stop();
    acceptor.join();
    for (std::jthread& connection : connections)
        connection.request_stop();
}

std::string ListServer::settings() const {
    return "ip=127.0.0.1\nport=" + std::to_string(portNumber) + "\n";
}

void ListServer::acceptConnections(const std::stop_token& stop) {
    while (waitReadable(listener.get(), stop, Clock::time_point::max())) {
        FileDescriptor connection{::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC)};
        const auto acceptedAt = Clock::now();
        if (!connection.isOpen() || connections.size() >= maxConnections)
            continue;
        const int number = ++accepted;
        connections.emplace_back([this, number, acceptedAt, socket = std::move(connection)](
                                     const std::stop_token& own) { serve(socket, number, acceptedAt, own); });
    }
}

void ListServer::serve(const FileDescriptor& connection, int number, Clock::time_point acceptedAt,
                       const std::stop_token& stop) {
    std::string held;
    while (const auto request = readRequest(connection.get(), held, stop)) {
        const auto arrival = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - acceptedAt);
        const ListReply reply = script.next({platform::utf8ToGbk(*request), number, arrival});
        if (reply.beforeReply)
            reply.beforeReply();
        if (reply.silent)
            continue;
        const std::string bytes = platform::gbkToUtf8(reply.text);
        const std::size_t pieceSize = reply.pieceSize == 0 ? bytes.size() : reply.pieceSize;
        for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
            if (!sendAll(connection.get(), std::string_view{bytes}.substr(at, pieceSize)))
                return;
            // Lets the client see each piece on its own.
            std::this_thread::sleep_for(std::chrono::milliseconds{pieceSize == bytes.size() ? 0 : 2});
        }
        if (reply.ending == ListReply::Ending::close)
            return;
    }
}

} // namespace test
