#pragma once

#include "hardware_q7/doorservice/services/QueuedMessage.h"
#include "hardware_q7/doorservice/services/ServiceContext.h"

namespace Q7 {

// A swipe text, or a message that is no report at all: judged by the chain when the processing mode asks for it,
// acted on, saved and acknowledged. Runs on several threads at once.
void handleSwipe(const QueuedMessage& message, const ServiceContext& service);

} // namespace Q7
