#include "hardware_q7/doorservice/StreamEndPoint.h"

#include "hardware_q7/doorservice/ModeSwitch.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/StreamManager.h"

namespace Q7 {

int Stream_Endpoint::handle_input(ACE_HANDLE /*handle*/) {
    constexpr int closeIt = -1;
    if (hasBacklog)
        return 0;
    if (!hasRemote(inbox.remote))
        return closeIt;

    const ReceivePath::Outcome outcome = ReceivePath{owner, *this, inbox}.processReceived();
    if (outcome == ReceivePath::Outcome::givenUp) {
        serviceLog("Stream_Endpoint::handle_input返回了一个异常的返回值%d\n", closeIt);
        return closeIt;
    }
    goOn(outcome);
    return 0;
}

int Stream_Endpoint::handle_close(ACE_HANDLE /*handle*/, ACE_Reactor_Mask /*mask*/) {
    StreamManager::instance().removeIfPresent(inbox.remote, *this);
    loop.release(*this);
    return 0;
}

void Stream_Endpoint::onPackageDispatched(const ACE_INET_Addr& peer) {
    sendModeSwitch(peer);
}

void Stream_Endpoint::goOn(ReceivePath::Outcome outcome) {
    hasBacklog = outcome == ReceivePath::Outcome::backlog;
    if (hasBacklog)
        loop.after({}, [this] { goOn(ReceivePath{owner, *this, inbox}.takePackages()); });
}

} // namespace Q7
