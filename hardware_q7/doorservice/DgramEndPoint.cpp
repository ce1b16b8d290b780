#include "hardware_q7/doorservice/DgramEndPoint.h"

#include "hardware_q7/doorservice/utility/StreamManager.h"

#include <utility>

namespace Q7 {
namespace {

using namespace std::chrono_literals;

constexpr auto leftoverLife = 1s;

// Also after the clock was set back.
void dropStaleBytes(Inbox& inbox) {
    if (!inbox.held().empty() && std::chrono::abs(platform::now() - inbox.waitingSince()) > leftoverLife)
        ReceivePath::discardUnparsable(inbox);
}

} // namespace

// While datagrams come, the next is taken at once, without the loop first asking the system which handles are
// ready, for some datagrams in a row; then the loop serves its other handles.
int Dgram_Endpoint::handle_input(ACE_HANDLE /*handle*/) {
    constexpr int mostInARow = 8;
    const bool isAgain = takenInARow > 0;
    const auto sender = hasBacklog ? std::nullopt : receiveDatagram(isAgain);
    if (!sender) {
        takenInARow = 0;
        return 0;
    }

    Inbox& inbox = inboxes.try_emplace(addressText(*sender), *sender).first->second;
    if (!hasRemote(inbox.remote)) {
        inbox.resetReceiveBuffer();
        StreamManager::instance().add(inbox.peer, shared_from_this());
    }
    dropStaleBytes(inbox);
    goOn(inbox, ReceivePath{owner, *this, inbox}.processReceived());
    if (hasBacklog || ++takenInARow >= mostInARow) {
        takenInARow = 0;
        return 0;
    }
    return 1;
}

void Dgram_Endpoint::goOn(Inbox& inbox, ReceivePath::Outcome outcome) {
    hasBacklog = outcome == ReceivePath::Outcome::backlog;
    if (hasBacklog)
        loop.after(0ms, [this, &inbox] { goOn(inbox, ReceivePath{owner, *this, inbox}.takePackages()); });
    else if (inbox.held().empty())
        inboxes.erase(inboxes.find(inbox.remote));
    else
        sweepLater();
}

// Frees the bytes of senders that do not come back.
void Dgram_Endpoint::sweepLater() {
    if (std::exchange(isSweepDue, true))
        return;
    loop.after(leftoverLife, [this] {
        isSweepDue = false;
        for (auto entry = inboxes.begin(); !hasBacklog && entry != inboxes.end();) {
            dropStaleBytes(entry->second);
            entry = entry->second.held().empty() ? inboxes.erase(entry) : std::next(entry);
        }
        if (!inboxes.empty())
            sweepLater();
    });
}

} // namespace Q7
