#include "tests/support/FakeController.h"

#include <system_error>

#include <poll.h>
#include <sys/socket.h>

namespace test {
namespace {

platform::FileDescriptor loopbackSocket() {
    platform::FileDescriptor socket{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        throw std::system_error{errno, std::generic_category(), "bind"};
    return socket;
}

std::uint16_t sequenceOf(const Frame& request) {
    return static_cast<std::uint16_t>(request.at(27) * 256 + request.at(26));
}

} // namespace

FakeController::Reaction FakeController::answer(std::uint8_t result, const Frame& body) {
    return [=](const Frame& request) {
        return Reply{{answerFrame(static_cast<std::uint8_t>(request.at(28) + 1), result, body, sequenceOf(request))}};
    };
}

FakeController::Reaction FakeController::lateAnswer() {
    return [](const Frame& request) { return Reply{answer()(request).frames, true}; };
}

FakeController::Reaction FakeController::errorFrame() {
    return [](const Frame& request) { return Reply{{answerFrame(0xFF, 0, {}, sequenceOf(request))}}; };
}

FakeController::Reaction FakeController::frames(const std::vector<Frame>& frames) {
    return [=](const Frame& /*request*/) { return Reply{frames}; };
}

FakeController::FakeController()
    : socket{loopbackSocket()}, thread{[this](const std::stop_token& stop) { serve(stop); }} {}

std::string FakeController::address() const {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &size);
    return "127.0.0.1:" + std::to_string(ntohs(local.sin_port));
}

void FakeController::script(const std::vector<Reaction>& reactions) {
    const std::lock_guard guard{lock};
    handleWaitingRequests();
    this->reactions.assign(reactions.begin(), reactions.end());
}

std::vector<Frame> FakeController::takeRequests() {
    const std::lock_guard guard{lock};
    handleWaitingRequests();
    return std::exchange(requests, {});
}

std::vector<std::string> FakeController::takeCommands() {
    std::vector<std::string> commands;
    for (const Frame& request : takeRequests())
        commands.push_back(fromCommand(request));
    return commands;
}

void FakeController::sendLateAnswers() {
    const std::lock_guard guard{lock};
    handleWaitingRequests();
    for (const Frame& frame : std::exchange(lateAnswers, {}))
        sendFrom(socket, frame);
}

void FakeController::send(const Frame& frame) {
    const std::lock_guard guard{lock};
    handleWaitingRequests();
    sendFrom(socket, frame);
}

void FakeController::sendFromElsewhere(const Frame& frame) {
    const std::lock_guard guard{lock};
    handleWaitingRequests();
    sendFrom(loopbackSocket(), frame);
}

void FakeController::serve(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        pollfd readable{socket.get(), POLLIN, 0};
        ::poll(&readable, 1, 10);
        const std::lock_guard guard{lock};
        handleWaitingRequests();
    }
}

void FakeController::handleWaitingRequests() {
    for (;;) {
        Frame request(4096);
        socklen_t peerSize = sizeof peer;
        const ssize_t size =
            ::recvfrom(socket.get(), request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&peer), &peerSize);
        if (size < 0)
            return;
        request.resize(static_cast<std::size_t>(size));
        requests.push_back(request);

        if (reactions.empty())
            reactions.push_back(answer());
        const Reply reply = reactions.front()(request);
        reactions.pop_front();
        for (const Frame& frame : reply.frames) {
            if (reply.isLate)
                lateAnswers.push_back(frame);
            else
                sendFrom(socket, frame);
        }
    }
}

void FakeController::sendFrom(const platform::FileDescriptor& source, const Frame& frame) const {
    if (::sendto(source.get(), frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) <
        0)
        throw std::system_error{errno, std::generic_category(), "sendto"};
}

} // namespace test
