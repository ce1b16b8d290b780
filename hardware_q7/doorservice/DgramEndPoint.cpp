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

int Dgram_Endpoint::handle_input(ACE_HANDLE /*handle*/) {
    const auto sender = hasBacklog ? std::nullopt : receiveDatagram();
    if (!sender)
        return 0;

    Inbox& inbox = inboxes.try_emplace(addressText(*sender), *sender).first->second;
    if (!hasRemote(inbox.remote)) {
        inbox.resetReceiveBuffer();
        StreamManager::instance().add(inbox.peer, shared_from_this());
    }
    dropStaleBytes(inbox);
    goOn(inbox, ReceivePath{owner, *this, inbox}.processReceived());
    return 0;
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
