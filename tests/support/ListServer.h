#pragma once

#include "platform/FileDescriptor.h"
#include "tests/support/ReplyScript.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <vector>

namespace test {

struct ListReply {
    enum class Ending {
        keepOpen, // the connection waits for the next request
        close,    // the server closes it after the reply
    };

    std::string text{}; // GBK; sent as UTF-8
    Ending ending = Ending::keepOpen;
    std::size_t pieceSize = 0;           // 0: in one send; else in pieces of this size, each sent on its own
    bool silent = false;                 // nothing is sent, and the connection stays open
    std::function<void()> beforeReply{}; // if set, runs on the server's thread once the request is noted
};

struct ListRequest {
    std::string text; // GBK
    int connection;   // counted from 1, in the order of their acceptance
    // From the acceptance of its connection, which may come a little after the client saw it connected, to the
    // request's arrival.
    std::chrono::milliseconds afterConnect;
};

// A list server on 127.0.0.1, on a port that the system picks. It reads each request up to its closing root tag,
// notes it, and answers with the next reply in turn, or with the standing one when none is left. Every connection
// has a thread of its own and reads within bounds of size and time; the destructor ends them all.
class ListServer {
public:
    ListServer();
    ~ListServer();
    ListServer(const ListServer&) = delete;
    ListServer& operator=(const ListServer&) = delete;

    std::uint16_t port() const { return portNumber; }

    // "ip=127.0.0.1\nport=<port>\n", lines for [updown].
    std::string settings() const;

    void answer(ListReply reply) { script.answer(std::move(reply)); }
    void answerInTurn(std::vector<ListReply> replies) { script.answerInTurn(std::move(replies)); }

    std::vector<ListRequest> requests() const { return script.requests(); }
    int connectionCount() const { return accepted; }

private:
    void acceptConnections(const std::stop_token& stop);
    void serve(const platform::FileDescriptor& connection, int number, std::chrono::steady_clock::time_point acceptedAt,
               const std::stop_token& stop);

    platform::FileDescriptor listener;
    std::uint16_t portNumber;

    ReplyScript<ListRequest, ListReply> script;
    std::atomic<int> accepted = 0;

    std::list<std::jthread> connections; // only the accepting thread adds to it
    std::jthread acceptor;
};

} // namespace test
