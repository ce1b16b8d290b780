#include "tests/support/FakeController.h"

#include <algorithm>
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

std::uint32_t word32At(const Frame& frame, std::size_t at) {
    return std::uint32_t{frame.at(at)} | std::uint32_t{frame.at(at + 1)} << 8 | std::uint32_t{frame.at(at + 2)} << 16 |
           std::uint32_t{frame.at(at + 3)} << 24;
}

constexpr std::uint8_t searchCommand = 0x02;
constexpr std::uint8_t uploadCommand = 0x22;
constexpr std::uint8_t restartCommand = 0x42;
constexpr std::size_t uploadBlockSize = 512;
constexpr std::uint32_t eepromKind = 0x01000001;
constexpr std::uint32_t flashKind = 0x01000002;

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

        Reply reply;
        if (reactions.empty()) {
            reply = unscripted(request);
        } else {
            reply = reactions.front()(request);
            reactions.pop_front();
        }
        for (const Frame& frame : reply.frames) {
            if (reply.isLate)
                lateAnswers.push_back(frame);
            else
                sendFrom(socket, frame);
        }
    }
}

void FakeController::describeAs(const Frame& searchBody) {
    const std::lock_guard guard{lock};
    description = searchBody;
}

Frame FakeController::eeprom() {
    const std::lock_guard guard{lock};
    handleWaitingRequests();
    return eepromImage.empty() ? Frame(256 << 10) : eepromImage;
}

Frame FakeController::flash() {
    const std::lock_guard guard{lock};
    handleWaitingRequests();
    return flashImage.empty() ? Frame(16 << 20, 0xFF) : flashImage;
}

int FakeController::restartCount() {
    const std::lock_guard guard{lock};
    handleWaitingRequests();
    return restarts;
}

FakeController::Reply FakeController::unscripted(const Frame& request) {
    const std::uint8_t command = request.at(28);
    if (command == searchCommand && !description.empty())
        return answer(1, description)(request);
    if (command == uploadCommand && !keepBlock(request))
        return answer(0)(request);
    if (command == restartCommand)
        ++restarts;
    return answer()(request);
}

// Body: the byte address in the image, the image's kind, the 512 bytes. False for a block that no controller takes.
bool FakeController::keepBlock(const Frame& request) {
    if (eepromImage.empty()) {
        eepromImage.assign(256 << 10, 0);
        flashImage.assign(16 << 20, 0xFF);
    }
    const std::uint32_t address = word32At(request, 32);
    const std::uint32_t kind = word32At(request, 36);
    Frame& image = kind == eepromKind ? eepromImage : kind == flashKind ? flashImage : eepromImage;
    if ((kind != eepromKind && kind != flashKind) || address % uploadBlockSize != 0 ||
        address + uploadBlockSize > image.size() || request.size() < 41 + uploadBlockSize)
        return false;
    std::copy_n(request.begin() + 40, uploadBlockSize, image.begin() + address);
    return true;
}

void FakeController::sendFrom(const platform::FileDescriptor& source, const Frame& frame) const {
    if (::sendto(source.get(), frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) <
        0)
        throw std::system_error{errno, std::generic_category(), "sendto"};
}

} // namespace test
