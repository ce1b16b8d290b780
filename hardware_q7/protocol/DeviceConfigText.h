#pragma once

#include "hardware_q7/protocol/DeviceUIInfo.h"

#include <string>

namespace Q7 {

// The text that names a controller's whole configuration, one "caption=items" line per topic, lines ended by "\n".
// `service` tells whether the door service runs; an empty one shows as unknown. Reads nothing but its arguments.
std::string formatDeviceConfig(const std::string& service, const DeviceUIInfo& info);

} // namespace Q7
