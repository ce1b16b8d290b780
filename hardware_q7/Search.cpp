#include "hardware_q7/CDoorQ7.h"
#include "hardware_q7/DriverTrace.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/FoundDevice.h"
#include "hardware_q7/protocol/NetworkSettings.h"
#include "hardware_q7/protocol/Request.h"

namespace Q7 {
namespace {

const ReadOnce<int> ignoreAreaServers{IniFile::driver, "q7", "serach-ignore-area-server", 1};
const ReadOnce<int> searchOne{IniFile::driver, "global", "__enable-q7-search-one", 1};

// Every answer to one search, in the order of arrival. -1 when none came.
int search(CDoorQ7& driver, std::vector<MsgPtr>& answers, int seconds, ICommunicator* comm) {
    const MsgPtr request = driver.allocMsg();
    putBody(initRequestHeader(request->data, anyTarget, ControllerCommand::search), {});
    driver.sendRequest(answers, *request, seconds, comm);
    return answers.empty() ? -1 : 0;
}

struct Decoded {
    DeviceUIInfo info;
    bool isExtended = false;
};

std::optional<Decoded> decode(const MsgBuffer& answer) {
    Decoded decoded;
    if (decodeDeviceInfoBlock(answer.bytes(), decoded.info, decoded.isExtended) != 0)
        return std::nullopt;
    return decoded;
}

struct Matched {
    Bytes answer;
    bool isExtended;
};

// The first answer whose MAC address is that text, letter case and all.
std::optional<Matched> answerOf(const std::vector<MsgPtr>& answers, const std::string& mac) {
    for (const MsgPtr& answer : answers) {
        if (const auto decoded = decode(*answer); decoded && decoded->info.mac == mac)
            return Matched{answer->bytes(), decoded->isExtended};
    }
    return std::nullopt;
}

// Only an empty answer that says yes.
bool isConfirmation(const MsgBuffer& answer) {
    const ControllerFrame frame{answer.bytes()};
    return frame.bodyLength() == 0 && frame.result() != 0;
}

} // namespace

int CDoorQ7::serachIpDevice(std::vector<host::IpDeviceInfo>& found, const std::string& filter, int seconds,
                            ICommunicator* comm) {
    std::vector<MsgPtr> answers;
    if (search(*this, answers, seconds, comm) != 0)
        return -1;
    for (const MsgPtr& answer : answers) {
        const auto decoded = decode(*answer);
        if (!decoded)
            continue;
        host::IpDeviceInfo device = foundDevice(decoded->info);
        if (ignoreAreaServers.get() != 0 && isAreaServer(device))
            continue;
        if (isWanted(device, filter, searchOne.get() != 0))
            found.push_back(std::move(device));
    }
    return 0;
}

int CDoorQ7::configIpDevice(const host::IpDeviceInfo& device, ICommunicator* comm) {
    std::vector<MsgPtr> answers;
    if (search(*this, answers, msgTimeout, comm) != 0)
        return -1;
    const auto matched = answerOf(answers, device.mac);
    if (!matched) {
        trace(TraceLevel::warning, "configIpDevice: no controller with MAC " + device.mac + " answered the search");
        return -1;
    }
    const auto settings = networkSettingsOf(device, matched->isExtended);
    if (!settings) {
        trace(TraceLevel::warning, "configIpDevice: the settings for " + device.mac +
                                       " hold an address that is not a.b.c.d, or a server without its port");
        return -1;
    }

    const ControllerFrame answer{matched->answer};
    const MsgPtr request = allocMsg();
    const MutableBytes frame = initRequestHeader(request->data, anyTarget, ControllerCommand::setNetwork);
    // The controller's own result byte goes back with its block.
    ByteWriter{frame}.u8(ControllerFrame::resultAt, answer.result());
    putBody(frame, networkSettingsBody(answer.body(), matched->isExtended, *settings));
    const MsgPtr confirmation = sendRequest(*request, nullptr, msgTimeout, comm, 0);
    return confirmation && isConfirmation(*confirmation) ? 0 : -1;
}

} // namespace Q7
