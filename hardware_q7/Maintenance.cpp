#include "hardware_q7/CDoorQ7.h"
#include "hardware_q7/DriverTrace.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/ControllerTime.h"
#include "hardware_q7/protocol/DoorCommands.h"
#include "host/MessageBox.h"
#include "host/TQString.h"
#include "host/Translation.h"

#include <climits>

namespace Q7 {
namespace {

constexpr Setting<int> soundLoopTimes{IniFile::driver, "q7", "sound-loop-times", 1};
constexpr Setting<int> soundDirect{IniFile::driver, "q7", "sound-direct", 0};

int clearRecordsTimeout(int msgTimeout) {
    constexpr int factor = 30;
    return std::clamp(msgTimeout, 0, INT_MAX / factor) * factor;
}

} // namespace

int CDoorQ7::reportUnsupported() {
    host::AllMessageBox(host::translateCode("未支持！"), host::BoxType::notice);
    return -1;
}

int CDoorQ7::setTime(const std::string& /*board*/, platform::Time time, ICommunicator* comm) {
    const MsgPtr request = allocMsg();
    putBody(initSetTimeRequest(request->data, anyTarget), timeToBcd(platform::localTime(time)));
    return sendAndConfirm(*request, msgTimeout, comm);
}

int CDoorQ7::playSound(const std::string& /*board*/, const std::string& sound, const Attributes& /*attributes*/,
                       ICommunicator* comm) {
    const MsgPtr request = allocMsg();
    putBody(initShortRequest(request->data, anyTarget, ControllerCommand::playSound),
            playSoundBody(host::TQString::GetInt(sound), soundLoopTimes.get(), soundDirect.get()));
    return wasSent(sendRequest(*request, comm)) ? 0 : -1;
}

int CDoorQ7::resetRecord(const std::string& /*board*/, int /*kind*/, ICommunicator* comm) {
    const std::string question = host::translateCode("清除日志需要几分钟至几十分钟，确定要继续吗？");
    if (host::AllMessageBox(question, host::BoxType::yesNo) != host::BoxAnswer::yes)
        return -1;

    const MsgPtr request = allocMsg();
    putBody(initRequestHeader(request->data, anyTarget, ControllerCommand::clearRecords), {});
    return sendAndConfirm(*request, clearRecordsTimeout(msgTimeout), comm);
}

int CDoorQ7::resetToFactory(const std::string& /*board*/, ICommunicator* comm) {
    const MsgPtr request = allocMsg();
    putBody(initWordRequest(request->data, anyTarget, ControllerCommand::factoryReset), factoryResetBody);
    return wasSent(sendRequest(*request, comm)) ? 0 : -1;
}

int CDoorQ7::readTimezone(const std::string& /*board*/, ICommunicator* /*comm*/) {
    return reportUnsupported();
}

int CDoorQ7::writeTimezone(const std::string& /*board*/, ICommunicator* /*comm*/) {
    return reportUnsupported();
}

int CDoorQ7::callCmdText(const std::string& board, const std::string& text, ICommunicator* comm) {
    const MsgPtr request = allocMsg();
    putBody(initLongRequest(request->data, anyTarget, ControllerCommand::text), textCommandBody(text));
    const int result = sendAndConfirm(*request, msgTimeout, comm);
    trace(TraceLevel::detail, platform::formatText("callCmdText snId=%s cmd=%s", board.c_str(), text.c_str()));
    return result;
}

int CDoorQ7::getDeviceUIInfo(const std::string& /*board*/, DeviceUIInfo& info, bool& isExtended, ICommunicator* comm) {
    const MsgPtr request = allocMsg();
    putBody(initRequestHeader(request->data, anyTarget, ControllerCommand::search), {});
    const MsgPtr answer = sendRequest(*request, nullptr, msgTimeout, comm, 0);
    return answer ? decodeDeviceInfoBlock(answer->bytes(), info, isExtended) : -1;
}

} // namespace Q7
