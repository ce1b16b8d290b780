#pragma once

#include "hardware_q7/protocol/Bytes.h"

#include <ace/INET_Addr.h>

#include <cstdint>
#include <span>
#include <string_view>

// The driver's side of what controllers report to the door service: the service calls these two hooks, and they
// raise the host's events. Any thread may call them at any time, also beside each other.
namespace Q7 {

// Offers a record report to the host, and gives 0 once the host has accepted it, -1 when it has not or nobody
// listens. The third argument is not used.
int askHostVerification(const ACE_INET_Addr& peer, Bytes report, bool isHttp);

// Turns a swipe, an ID-card block or a report of kind 4, 5 or 6 into the host's events. `kind` is the report's
// kind, 0 for any other package. Always 0.
int RptMsgHandler_SyncMsgHandler(int kind, Bytes message, std::string_view peerText, bool isUdp, bool isHttp);

// Raises an event for each signal that changed, decides walking directions from the direction signals and logs
// them. With both bit sets 0 it notes a card read on the device instead. `info`, which may be empty, has one
// number for each of the signals 1 to 8.
void handleSignalReport(std::string_view device, int newBits, int oldBits, std::span<const std::uint32_t> info);

} // namespace Q7
