#pragma once

#include "hardware_q7/protocol/DeviceUIInfo.h"
#include "host/DeviceRecords.h"

#include <string_view>

// What the host is told of a controller that answered a search.
namespace Q7 {

// Device numbers from here on belong to area servers, which answer a search like controllers.
constexpr int firstAreaServerNumber = 65500;

// The attributes that describe a controller to the host, without its globalId: also those of a version query.
host::AttributeMap deviceAttributes(const DeviceUIInfo& info);

// The host's record of a decoded search answer, attributes and globalId included. A name that is only the device
// flag, with or without "No." in any case, is written "No." and the flag; the name attribute keeps what came.
host::IpDeviceInfo foundDevice(const DeviceUIInfo& info);

bool isAreaServer(const host::IpDeviceInfo& device);

// Whether a search for `filter` reports the device. With `searchOne`, a filter that is not empty names the one
// device flag to report; without it, every device is reported.
bool isWanted(const host::IpDeviceInfo& device, std::string_view filter, bool searchOne);

} // namespace Q7
