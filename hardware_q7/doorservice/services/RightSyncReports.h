#pragma once

#include "hardware_q7/doorservice/services/QueuedMessage.h"
#include "hardware_q7/doorservice/services/ServiceContext.h"

namespace Q7 {

// A controller asks for its queued rights (kind 8): answered with command 0x56 and the rights, or not at all when
// none are to be handed out or it asked too soon.
void handleRightSyncRequest(const QueuedMessage& report, const ServiceContext& service);

// A controller says whether it stored them (kind 9): answered with command 0x58 and one byte, 0 when the rights are
// done with and 1 when they will come again; not at all for a result that matches no batch.
void handleRightSyncResult(const QueuedMessage& report, const ServiceContext& service);

} // namespace Q7
