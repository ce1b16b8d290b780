#include "hardware_q7/CDoorQ7.h"
#include "hardware_q7/doorservice/utility/SiteKeys.h"
#include "hardware_q7/protocol/Request.h"
#include "host/Log.h"

#include <mutex>

namespace Q7 {
namespace {

using std::chrono::steady_clock;
using Ticks = ICommunicator::Ticks;

// Frames that keep coming must not hold the communicator for ever.
constexpr int maxTimeoutsPerAnswer = 10;

enum class Match { answer, error, unrelated };

Match match(const ControllerFrame& frame, ControllerCommand command, int sequence) {
    if (sequence != CDoorQ7::anySequence && sequence != frame.sequence())
        return Match::unrelated;
    if (frame.command() == ControllerCommand::error)
        return Match::error;
    return static_cast<int>(frame.command()) == answerTo(command) ? Match::answer : Match::unrelated;
}

void logUnrelated(const ControllerFrame& frame, ControllerCommand command, int sequence) {
    host::TQLogPool::write(host::LogLevel::info,
                           platform::formatText("接收到其它消息的返回包,期待cmd=%d,seq=%d, 返回消息的cmd=%d,seq=%d",
                                                answerTo(command), sequence, static_cast<int>(frame.command()),
                                                frame.sequence()));
    host::TQLogPool::write(host::LogLevel::info, "msg from door controller is ignored for fixing cmd mismatch");
}

} // namespace

MsgPtr CDoorQ7::allocMsg() {
    MsgPtr message{new MsgBuffer};
    initRequestHeader(message->data, anyTarget, ControllerCommand{});
    return message;
}

void CDoorQ7::patchMsg(MsgBuffer& message) {
    message.length = static_cast<std::uint32_t>(ControllerFrame{message.data}.size());
    putOperatorPassword(message.data, devOpPassword, operatorKey(), scrambleTable());
}

bool CDoorQ7::isMsgVaild(const MsgBuffer& message) {
    return ControllerFrame{message.bytes()}.isValidAnswer();
}

int CDoorQ7::sendRequest(MsgBuffer& request, ICommunicator* comm) {
    comm = givenOrDefault(comm);
    patchMsg(request);
    return comm ? comm->send(request) : noCommunicator;
}

MsgPtr CDoorQ7::sendRequest(MsgBuffer& request, int* error, int timeout, ICommunicator* comm, int retries) {
    for (;; --retries) {
        MsgPtr answer = allocMsg();
        const int code = exchange(request, comm, [&](ICommunicator& locked, ControllerCommand command) {
            // Not every peer echoes the sequence number. Taking the lock has discarded the stale answers.
            return expectRecv(locked, *answer, timeout, command, anySequence);
        });
        if (code == noAnswer && retries > 0)
            continue;
        if (error)
            *error = code;
        return code == 0 ? std::move(answer) : nullptr;
    }
}

int CDoorQ7::sendRequest(std::vector<MsgPtr>& answers, MsgBuffer& request, int timeout, ICommunicator* comm) {
    return exchange(request, comm, [&](ICommunicator& locked, ControllerCommand command) {
        const platform::Time deadline = platform::now() + std::chrono::seconds{timeout};
        do {
            MsgPtr answer = allocMsg();
            if (expectRecv(locked, *answer, timeout, command, anySequence) != 0)
                break;
            answers.push_back(std::move(answer));
        } while (platform::now() < deadline);
        return 0;
    });
}

int CDoorQ7::exchange(MsgBuffer& request, ICommunicator* comm, const Receiver& receive) {
    comm = givenOrDefault(comm);
    if (!comm)
        return noCommunicator;
    const std::lock_guard guard{*comm};
    const int result = sendRequest(request, comm);
    return result < 0 ? result : receive(*comm, ControllerFrame{request.data}.command());
}

int CDoorQ7::expectRecv(ICommunicator& comm, MsgBuffer& answer, int timeout, ControllerCommand command, int sequence) {
    const auto deadline = steady_clock::now() + maxTimeoutsPerAnswer * Ticks{timeout};
    Ticks wait{timeout};
    do {
        if (comm.receive(answer, static_cast<int>(wait.count())) < 0)
            break;
        if (isMsgVaild(answer)) {
            const ControllerFrame frame{answer.bytes()};
            if (const Match found = match(frame, command, sequence); found != Match::unrelated)
                return found == Match::answer ? 0 : errorAnswer;
            logUnrelated(frame, command, sequence);
        }
        wait = std::min(wait, std::chrono::ceil<Ticks>(deadline - steady_clock::now()));
    } while (wait.count() > 0);
    return noAnswer;
}

int CDoorQ7::sendAndConfirm(MsgBuffer& request, int timeout, ICommunicator* comm, int retries) {
    const MsgPtr answer = sendRequest(request, nullptr, timeout, comm, retries);
    return answer && ControllerFrame{answer->bytes()}.result() != 0 ? 0 : -1;
}

} // namespace Q7
