#pragma once

#include "platform/FileDescriptor.h"
#include "tests/support/Frames.h"

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <netinet/in.h>

namespace test {

// A controller on a UDP port of its own on loopback. It notes every request and confirms it, unless a script
// says otherwise. Unscripted, it also answers a search with the body it was given, and keeps the blocks of an
// upload in its two right-store images.
class FakeController {
public:
    struct Reply {
        std::vector<Frame> frames;
        bool isLate = false; // held back until sendLateAnswers
    };
    using Reaction = std::function<Reply(const Frame& request)>;

    static Reaction answer(std::uint8_t result = 1, const Frame& body = {});
    static Reaction lateAnswer();
    static Reaction errorFrame();
    static Reaction silence() { return frames({}); }

    // Exactly these, right or wrong.
    static Reaction frames(const std::vector<Frame>& frames);

    FakeController();

    // "127.0.0.1:port"
    std::string address() const;

    // The reactions to the next requests, one for each.
    void script(const std::vector<Reaction>& reactions);

    // The requests that have arrived since the last call.
    std::vector<Frame> takeRequests();

    // The same, each as fromCommand shows it.
    std::vector<std::string> takeCommands();

    // The body of the answer to a search; none, the default, confirms a search like any other request.
    void describeAs(const Frame& searchBody);

    // What uploads have written so far: 256 KiB of EEPROM, zero at first, and 16 MiB of FLASH, 0xFF at first.
    Frame eeprom();
    Frame flash();
    int restartCount();

    // These go to whoever sent the last request.
    void sendLateAnswers();
    void send(const Frame& frame);

    // The same frame from another port, as a stranger would send it.
    void sendFromElsewhere(const Frame& frame);

private:
    void serve(const std::stop_token& stop);

    // With `lock` held.
    void handleWaitingRequests();
    Reply unscripted(const Frame& request);
    bool keepBlock(const Frame& request);
    void sendFrom(const platform::FileDescriptor& source, const Frame& frame) const;

    const platform::FileDescriptor socket;
    std::mutex lock; // guards everything down to the thread
    std::deque<Reaction> reactions;
    std::vector<Frame> requests;
    std::vector<Frame> lateAnswers;
    Frame description;
    Frame eepromImage;
    Frame flashImage;
    int restarts = 0;
    sockaddr_in peer{};
    std::jthread thread;
};

} // namespace test
