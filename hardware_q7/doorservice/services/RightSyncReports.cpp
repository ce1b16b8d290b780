#include "hardware_q7/doorservice/services/RightSyncReports.h"

#include "hardware_q7/doorservice/services/rights/SyncRightManager.h"
#include "hardware_q7/doorservice/utility/DeviceSender.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"

namespace Q7 {

void handleRightSyncRequest(const QueuedMessage& report, const ServiceContext& service) {
    const ReportHeader header{report.data};
    const std::string text = header.payloadText();
    serviceLog("权限同步请求：%s\n", text.c_str());
    const SyncRequestResult result = SyncRightManager::instance().handleSyncRequest(text);
    if (result.code > 0) {
        sendCommandFrame(answerRoute(report.peer, report.transport), service.settings.devVersion,
                         ControllerCommand::handOverRights, header.recordFlag(), result.reply);
    }
}

void handleRightSyncResult(const QueuedMessage& report, const ServiceContext& service) {
    const ReportHeader header{report.data};
    const std::string text = header.payloadText();
    serviceLog("权限同步结果：%s\n", text.c_str());
    const int result = SyncRightManager::instance().handleSyncResult(text);
    if (result < 0)
        return;
    constexpr int byteLimit = 255;
    const std::uint8_t body = result <= byteLimit ? static_cast<std::uint8_t>(result) : 1;
    sendCommandFrame(answerRoute(report.peer, report.transport), service.settings.devVersion,
                     ControllerCommand::rightsOutcome, header.recordFlag(), {&body, 1});
}

} // namespace Q7
