#pragma once

#include "hardware_q7/doorservice/Inbox.h"
#include "hardware_q7/doorservice/utility/SocketBase.h"

#include <vector>

namespace Q7 {

class BizHandler;

// The way of one peer's bytes from its endpoint to the handlers, for one turn of the event loop and on its thread.
class ReceivePath {
public:
    ReceivePath(BizHandler& owner, SocketBase& endpoint, Inbox& inbox)
        : owner{owner}, endpoint{endpoint}, inbox{inbox} {}

    // Receiving: ReceivePath.cpp
    enum class Outcome {
        done,    // what is still held, if anything, needs more bytes
        backlog, // it is the other peers' turn: call takePackages in the next one, and receive nothing before
        givenUp, // nothing more is to be expected
    };

    // Receives once, and takes packages.
    Outcome processReceived();
    Outcome takePackages();

    // Recognising: ParsePackage.cpp
    // Logs that what is held makes no package, and drops it.
    static void discardUnparsable(Inbox& inbox);

private:
    // A package whose bytes a handler misjudged costs what is held, and neither the loop nor the other peers.
    template <class Step>
    Outcome guarded(Step step);

    Outcome receiveOnce();
    Outcome takeAll();
    Outcome countEmptyReceive(int error);

    // Takes a run of link checks, and the package behind them. False when there was no such package.
    bool parsePackage();
    // A run of answer frames is handed to the proxy at once, so that it takes all of them or none.
    void handOverAnswers();
    void answerLinkCheck();
    void take(const Recognition& front);
    void takeHttpRequest(Bytes request);
    void sendTestAnswer(const std::string& card);

    // Handing on: Dispatch.cpp
    void dispatch(OwnedBytes package, bool isHttp);
    void registerIdentity(Bytes package);

    BizHandler& owner;
    SocketBase& endpoint;
    Inbox& inbox;
    std::vector<OwnedBytes> answers; // the run of answer frames taken last, not yet handed over
};

} // namespace Q7
