#include "hardware_q7/CDoorQ7.h"
#include "hardware_q7/protocol/ControllerTime.h"
#include "hardware_q7/protocol/DeviceConfigText.h"
#include "hardware_q7/protocol/FoundDevice.h"

#include <algorithm>

namespace Q7 {
namespace {

using host::ItfDoor;

bool isAsked(const ItfDoor::Attributes& attributes, const std::string& key) {
    const auto found = attributes.find(key);
    return found != attributes.end() && !found->second.empty();
}

std::optional<BcdDateTime> deviceTimeOf(const MsgBuffer& answer) {
    const ControllerFrame frame{answer.bytes()};
    BcdDateTime time{};
    if (frame.result() == 0 || frame.bodyLength() < time.size())
        return std::nullopt;
    std::ranges::copy(frame.body().first(time.size()), time.begin());
    return time;
}

void putVersion(const DeviceUIInfo& device, ItfDoor::Attributes& attributes) {
    for (auto& [key, value] : deviceAttributes(device))
        attributes.insert_or_assign(key, std::move(value));
}

} // namespace

int CDoorQ7::getVerInfo(const std::string& board, host::HardwareInfo& info, ICommunicator* comm) {
    Attributes& attributes = info.attributes;
    if (isAsked(attributes, "getTime")) {
        const MsgPtr request = allocMsg();
        putBody(initRequestHeader(request->data, anyTarget, ControllerCommand::readTime), {});
        const MsgPtr answer = sendRequest(*request, nullptr, msgTimeout, comm, 0);
        const auto time = answer ? deviceTimeOf(*answer) : std::nullopt;
        if (!time)
            return -1;
        attributes.insert_or_assign("devTime", bcdDateTimeText(*time));
        return 0;
    }

    DeviceUIInfo device;
    bool isExtended = false;
    const int result = getDeviceUIInfo(board, device, isExtended, comm);
    if (result < 0)
        return result;
    if (isAsked(attributes, "getDevInfo"))
        attributes.insert_or_assign("devInfo", formatDeviceConfig("", device));
    else
        putVersion(device, attributes);
    return result;
}

} // namespace Q7
