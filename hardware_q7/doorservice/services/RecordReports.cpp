#include "hardware_q7/doorservice/services/RecordReports.h"

#include "hardware_q7/doorservice/services/records/RecordOutput.h"
#include "hardware_q7/doorservice/utility/DeviceSender.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/CodeTables.h"
#include "host/TQString.h"

namespace Q7 {
namespace {

// 1 stores every accepted card or ID-card record, 2 those whose acknowledgement number is 1, any other none.
constexpr Setting<int> saveAsynRec{IniFile::service, "common", "save-asyn-rec", 2};

constexpr int storeAll = 1;
constexpr int storeAcknowledged = 2;

// The application that stores each card record a second time.
constexpr int twiceStoringApp = 2;

void logDetail(ReportKind kind, std::uint32_t flag, const PassRecord& record) {
    const char* info = record.info.c_str();
    switch (kind) {
    case ReportKind::idCardRecord:
        serviceLog("异步详细信息：记录标志=%010u,设备=%s,身份证信息=%s,%s\n", flag, info, record.cardNo.c_str(),
                   record.name.c_str());
        break;
    case ReportKind::cardRecord:
        serviceLog("异步详细信息：记录标志=%010u,设备=%s,条码及卡号=%s\n", flag, info, record.cardNo.c_str());
        break;
    case ReportKind::eventLog:
        serviceLog("异步详细信息：记录标志=%010u,设备=%s,事件变化日志,%s\n", flag, info, record.cardNo.c_str());
        break;
    default: {
        constexpr int lowByte = 0xFF;
        serviceLog("异步详细信息：记录标志=%010u,设备=%s,操作日志,%s\n", flag, info,
                   commandName(host::TQString::GetInt(record.cardNo) & lowByte));
    }
    }
}

bool isAdmitted(const PassRecord& record) {
    const int rule = saveAsynRec.get();
    return rule == storeAll || (rule == storeAcknowledged && record.ackNo == 1);
}

} // namespace

void handleRecordReport(const QueuedMessage& report, const ServiceContext& service) {
    const ReportHeader header{report.data};
    const ReportKind kind = header.kind();
    const Bytes payload = atMost(Bytes{report.data}.subspan(ReportHeader::size), header.payloadLength());
    PassRecord record = PassRecord::fromReport(report.peerText, payload, report.isHttp);
    logDetail(kind, header.recordFlag(), record);

    if (service.asyncRecordHook && service.asyncRecordHook(report.peer, report.data, report.isHttp) != 0)
        return;
    sendMessageConfirm(answerRoute(report.peer, report.transport), service.settings.devVersion, header.recordFlag());

    if (kind != ReportKind::cardRecord && kind != ReportKind::idCardRecord)
        return;
    if (isAdmitted(record)) {
        record.remark = host::TQString::GetTimeString(platform::now(), "异步日志接收于%Y-%m-%d %H:%M:%S");
        saveRecord(record, service.settings, report.number);
    }
    if (kind == ReportKind::cardRecord && appId == twiceStoringApp) {
        serviceDebugLog("DEBUG：app2保存记录\n");
        saveRecord(record, service.settings, report.number);
    }
}

} // namespace Q7
