#pragma once

#include "hardware_q7/doorservice/services/QueuedMessage.h"
#include "hardware_q7/doorservice/services/ServiceContext.h"

namespace Q7 {

// Does what a controller's message asks for, answer included. Runs on several threads at once.
void handleDeviceMessage(const QueuedMessage& message, const ServiceContext& service);

} // namespace Q7
