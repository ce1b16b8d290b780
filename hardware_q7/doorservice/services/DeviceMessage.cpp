#include "hardware_q7/doorservice/services/DeviceMessage.h"

#include "hardware_q7/doorservice/services/BoardNumbers.h"
#include "hardware_q7/doorservice/services/LogRules.h"
#include "hardware_q7/doorservice/services/RecordReports.h"
#include "hardware_q7/doorservice/services/RightSyncReports.h"
#include "hardware_q7/doorservice/services/SwipeFlow.h"
#include "hardware_q7/doorservice/services/rights/App2WhiteList.h"
#include "hardware_q7/doorservice/utility/DeviceSender.h"
#include "hardware_q7/doorservice/utility/PackageCounter.h"
#include "host/TQString.h"

namespace Q7 {
namespace {

// A controller that shows an earlier year has lost its clock.
constexpr int firstCredibleYear = 2015;

std::string payloadText(const QueuedMessage& report) {
    return ReportHeader{report.data}.payloadText();
}

void callMessageHook(const QueuedMessage& report, const ServiceContext& service) {
    if (service.messageHook) {
        service.messageHook(static_cast<int>(ReportHeader{report.data}.kind()), report.data, report.peerText,
                            report.transport == Transport::udp, report.isHttp);
    }
}

// Older controllers have no such command.
void setClock(const QueuedMessage& report, const ServiceContext& service) {
    if (service.settings.devVersion == FrameFormat::current)
        setDeviceTime(answerRoute(report.peer, report.transport));
}

void handleConnectionCheck(const QueuedMessage& report, const ServiceContext& service) {
    const std::string text = payloadText(report);
    serviceLog("连接检查：%s\n", text.c_str());
    callMessageHook(report, service);
    sendConnectionChange(answerRoute(report.peer, report.transport));
    addApp2GlobalId(text);
}

void handleApplicationMessage(const QueuedMessage& report, const ServiceContext& service) {
    const std::string text = payloadText(report);
    serviceLog("设备应用消息：%s\n", text.c_str());
    allocateBoardNumberIfAsked(text, report.peer);
    callMessageHook(report, service);
}

void handleSignalChange(const QueuedMessage& report, const ServiceContext& service) {
    constexpr std::size_t clockField = 2;
    const std::string text = payloadText(report);
    serviceLog("信号变化消息：%s\n", text.c_str());
    const auto fields = platform::split(text, "|");
    if (fields.size() <= clockField || host::TQString::GetInt(fields[clockField]) < firstCredibleYear)
        setClock(report, service);
    callMessageHook(report, service);
}

void handleTimeRequest(const QueuedMessage& report, const ServiceContext& service) {
    serviceLog("设备授时请求：设备时间=%s，电脑当前时间=%s\n", payloadText(report).c_str(),
               host::TQString::GetTimeString(platform::now()).c_str());
    setClock(report, service);
}

void handleUnknownReport(const QueuedMessage& report, const ServiceContext& /*service*/) {
    dumpBadPackage(report.number, "-bad(unknown)", report.data);
}

struct ReportHandler {
    ReportKind kind;
    const char* title;
    void (*handle)(const QueuedMessage& report, const ServiceContext& service);
};

constexpr auto reportHandlers = std::to_array<ReportHandler>({
    {ReportKind::eventLog, asynchronousTitle, handleRecordReport},
    {ReportKind::cardRecord, asynchronousTitle, handleRecordReport},
    {ReportKind::idCardRecord, asynchronousTitle, handleRecordReport},
    {ReportKind::operationLog, asynchronousTitle, handleRecordReport},
    {ReportKind::connectionCheck, synchronousTitle, handleConnectionCheck},
    {ReportKind::deviceMessage, synchronousTitle, handleApplicationMessage},
    {ReportKind::signalChange, synchronousTitle, handleSignalChange},
    {ReportKind::rightSyncRequest, synchronousTitle, handleRightSyncRequest},
    {ReportKind::rightSyncResult, synchronousTitle, handleRightSyncResult},
    {ReportKind::timeRequest, synchronousTitle, handleTimeRequest},
});

constexpr ReportHandler unknownReportHandler{{}, "未知上报", handleUnknownReport};

void handleReport(const QueuedMessage& report, const ServiceContext& service) {
    const auto* const found = std::ranges::find(reportHandlers, ReportHeader{report.data}.kind(), &ReportHandler::kind);
    const ReportHandler& handler = found == reportHandlers.end() ? unknownReportHandler : *found;
    logOpeningRule(handler.title);
    handler.handle(report, service);
    logClosingRule();
}

} // namespace

void handleDeviceMessage(const QueuedMessage& message, const ServiceContext& service) {
    if (isReport(message.data))
        handleReport(message, service);
    else
        handleSwipe(message, service);
}

} // namespace Q7
