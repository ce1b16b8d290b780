#pragma once

#include "hardware_q7/doorservice/services/QueuedMessage.h"
#include "hardware_q7/doorservice/services/ServiceContext.h"

namespace Q7 {

// A record that a controller has logged and now reports (kinds 1, 2, 3 and 7): offered to the host, confirmed once
// the host has accepted it, and then, for card and ID-card records, stored as `[common] save-asyn-rec` says.
void handleRecordReport(const QueuedMessage& report, const ServiceContext& service);

} // namespace Q7
