#pragma once

#include "platform/FileDescriptor.h"
#include "tests/support/ReplyScript.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test {

struct HttpRequest {
    std::string method;
    std::string target; // as in the request line: path and query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body{};

    // The first header of that name, in any case; empty when there is none.
    std::string header(std::string_view name) const;
};

struct HttpReply {
    enum class Ending {
        whole,
        closeAtOnce,  // the connection is closed without an answer
        closeMidBody, // the head promises the whole body, but only its first half comes
    };

    int status = 200;
    std::string body{};
    std::vector<std::pair<std::string, std::string>> headers{}; // beside Content-Length and Connection
    std::chrono::milliseconds delay{0};                         // before the answer, cut short when the server ends
    Ending ending = Ending::whole;
};

// An HTTP/1.1 server on 127.0.0.1, on a port that the system picks. It notes each request before it answers, and
// answers with what the test set; each connection carries one exchange. Every connection has a thread of its own
// and reads within bounds of size and time; the destructor ends them all.
class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::uint16_t port() const { return portNumber; }

    // "http://127.0.0.1:port" followed by the target.
    std::string url(std::string_view target = "/") const;

    // The answer to every later request; 200 with an empty body until one is set.
    void answer(HttpReply reply) { script.answer(std::move(reply)); }

    // The answers to the next requests, one each, before the one that `answer` set.
    void answerInTurn(std::vector<HttpReply> replies) { script.answerInTurn(std::move(replies)); }

    // The answer to every later request for exactly that target, whatever the others get.
    void answerTo(std::string target, HttpReply reply);

    // Every request so far, in the order of their arrival.
    std::vector<HttpRequest> requests() const { return script.requests(); }

private:
    void acceptConnections(const std::stop_token& stop);
    void serve(const platform::FileDescriptor& connection, const std::stop_token& stop);

    platform::FileDescriptor listener;
    std::uint16_t portNumber;

    ReplyScript<HttpRequest, HttpReply> script;
    std::mutex lock;                   // of `ended` and `answersByTarget`
    std::condition_variable_any ended; // only for cutting delays short
    std::map<std::string, HttpReply, std::less<>> answersByTarget;

    std::list<std::jthread> connections; // only the accepting thread adds to it
    std::jthread acceptor;
};

} // namespace test
