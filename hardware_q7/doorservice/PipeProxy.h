#pragma once

#include "hardware_q7/doorservice/utility/SocketBase.h"
#include "hardware_q7/protocol/PipeRequest.h"

#include <chrono>
#include <string>
#include <string_view>

// The pipe proxy lets other programs of this computer reach the controllers through the service's connections.
// A client connects, writes one request and reads messages until one is "xxx" or the proxy ends the connection.
// BizHandler::ProxyThread serves one client at a time; what follows `serveClient` decides for it and is pure.
namespace Q7 {

class CNamedPipe;

// Serves the client that `pipe` has taken last: reads its request, carries it out, writes what comes back and the
// end message, and lets the client go.
void serveClient(CNamedPipe& pipe, bool isDebug);

enum class PipeRequestKind {
    directForward,   // the payload goes to `target` as it is, and nothing is collected
    internalCommand, // `command` 1 or 2 of OnlineDevices.h
    forward,         // the payload goes to each peer that the selector asks for, and their answers come back
    nothing,         // a forward without payload
};

PipeRequestKind pipeRequestKind(const PipeRequestHeader& header, std::size_t payloadSize);

// How long the proxy waits for the next answer of a request.
std::chrono::milliseconds answerWait(std::uint32_t timeoutMs);

// Whether a peer that holds `globalId` is asked: an empty selector asks every peer, any other one the peers that
// hold it.
bool isAsked(std::string_view selector, std::string_view globalId);

// The selector for the log: "all" when it is empty.
std::string selectorOrAll(const PipeRequestHeader& header);

// What becomes of an asked peer after the answers that had come have been taken.
enum class PeerProgress {
    awaiting, // it stays asked
    complete, // it has given `expectedAnswers` answers
    timedOut, // the request's deadline has passed
    dropped,  // it has gone, or no longer holds the selector
};

PeerProgress peerProgress(bool isStillAsked, int answerCount, std::uint32_t expectedAnswers, bool isPastDeadline);

// An answer as the client gets it: the record's head holds its source, with a zero byte after it.
OwnedBytes answerMessage(const AnswerRecord& record);

} // namespace Q7
