#include "tests/support/HttpServer.h"

#include "platform/Text.h"
#include "tests/support/LoopbackListener.h"

#include <optional>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace test {
namespace {

using platform::FileDescriptor;
using Clock = std::chrono::steady_clock;

constexpr std::size_t maxHeadSize = 64 << 10;
constexpr std::size_t maxBodySize = 8 << 20;
constexpr std::size_t maxConnections = 256;
constexpr auto readPatience = std::chrono::seconds{10};

std::string lowerCase(std::string_view text) {
    return platform::toLowerAscii(text);
}

// The request line and the headers, without the empty line behind them.
std::optional<HttpRequest> parseHead(std::string_view head) {
    HttpRequest request;
    std::vector<std::string_view> lines;
    for (std::size_t end; (end = head.find("\r\n")) != std::string_view::npos || !head.empty();) {
        lines.push_back(head.substr(0, end));
        head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2);
    }
    if (lines.empty())
        return std::nullopt;
    const auto words = platform::split(lines.front(), " ");
    if (words.size() != 3)
        return std::nullopt;
    request.method = words[0];
    request.target = words[1];
    for (std::size_t line = 1; line < lines.size(); ++line) {
        const std::size_t colon = lines[line].find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        request.headers.emplace_back(lines[line].substr(0, colon), platform::trimText(lines[line].substr(colon + 1)));
    }
    return request;
}

// The request of a whole head and the size of its body; nothing when it breaks the bounds or the peer's wait for
// "100 Continue" cannot be answered.
std::optional<HttpRequest> acceptHead(int socket, std::string_view head, std::size_t& bodySize) {
    auto request = parseHead(head);
    if (!request)
        return std::nullopt;
    bodySize = static_cast<std::size_t>(platform::leadingInteger(request->header("Content-Length")));
    if (bodySize > maxBodySize)
        return std::nullopt;
    if (lowerCase(request->header("Expect")) == "100-continue" && !sendAll(socket, "HTTP/1.1 100 Continue\r\n\r\n"))
        return std::nullopt;
    return request;
}

// Nothing when the peer closed, took too long or sent more than the bounds allow.
std::optional<HttpRequest> readRequest(int socket, const std::stop_token& stop) {
    const auto deadline = Clock::now() + readPatience;
    std::string held;
    std::optional<HttpRequest> request;
    std::size_t bodyStart = 0;
    std::size_t bodySize = 0;
    while (true) {
        if (!request) {
            if (const std::size_t end = held.find("\r\n\r\n"); end != std::string::npos) {
                request = acceptHead(socket, std::string_view{held}.substr(0, end), bodySize);
                if (!request)
                    return std::nullopt;
                bodyStart = end + 4;
            } else if (held.size() > maxHeadSize) {
                return std::nullopt;
            }
        }
        if (request && held.size() >= bodyStart + bodySize) {
            request->body = held.substr(bodyStart, bodySize);
            return request;
        }
        if (!waitReadable(socket, stop, deadline))
            return std::nullopt;
        char piece[4096];
        const ssize_t got = ::recv(socket, piece, sizeof piece, 0);
        if (got <= 0)
            return std::nullopt;
        held.append(piece, static_cast<std::size_t>(got));
    }
}

std::string head(const HttpReply& reply) {
    std::string text = platform::formatText("HTTP/1.1 %d Status\r\nContent-Length: %zu\r\nConnection: close\r\n",
                                            reply.status, reply.body.size());
    for (const auto& [name, value] : reply.headers)
        text.append(name).append(": ").append(value).append("\r\n");
    return text.append("\r\n");
}

} // namespace

std::string HttpRequest::header(std::string_view name) const {
    const std::string wanted = lowerCase(name);
    for (const auto& [key, value] : headers) {
        if (lowerCase(key) == wanted)
            return value;
    }
    return {};
}

HttpServer::HttpServer()
    : listener{listenOnLoopback(64)}, portNumber{portOf(listener)}, acceptor{[this](const std::stop_token& stop) {
          acceptConnections(stop);
      }} {}

// The acceptor ends first, so that no connection is added while the others end.
HttpServer::~HttpServer() {
    acceptor.request_stop();
    acceptor.join();
    for (std::jthread& connection : connections)
        connection.request_stop();
}

std::string HttpServer::url(std::string_view target) const {
    return platform::formatText("http://127.0.0.1:%u", portNumber) + std::string{target};
}

void HttpServer::acceptConnections(const std::stop_token& stop) {
    while (waitReadable(listener.get(), stop, Clock::time_point::max())) {
        FileDescriptor connection{::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC)};
        if (!connection.isOpen() || connections.size() >= maxConnections)
            continue;
        connections.emplace_back(
            [this, socket = std::move(connection)](const std::stop_token& own) { serve(socket, own); });
    }
}

void HttpServer::answerTo(std::string target, HttpReply reply) {
    const std::lock_guard guard{lock};
    answersByTarget.insert_or_assign(std::move(target), std::move(reply));
}

void HttpServer::serve(const FileDescriptor& connection, const std::stop_token& stop) {
    auto request = readRequest(connection.get(), stop);
    if (!request)
        return;
    const std::string target = request->target;
    HttpReply reply = script.next(std::move(*request));
    {
        const std::lock_guard guard{lock};
        if (const auto found = answersByTarget.find(target); found != answersByTarget.end())
            reply = found->second;
    }
    if (reply.delay.count() > 0) {
        std::unique_lock guard{lock};
        ended.wait_for(guard, stop, reply.delay, [] { return false; });
    }
    if (stop.stop_requested())
        return;
    switch (reply.ending) {
    case HttpReply::Ending::whole:
        sendAll(connection.get(), head(reply) + reply.body);
        break;
    case HttpReply::Ending::closeMidBody:
        sendAll(connection.get(), head(reply) + reply.body.substr(0, reply.body.size() / 2));
        break;
    case HttpReply::Ending::closeAtOnce:
        break;
    }
}

} // namespace test
