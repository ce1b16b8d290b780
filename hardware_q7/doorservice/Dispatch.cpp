#include "hardware_q7/doorservice/BizHandler.h"
#include "hardware_q7/doorservice/ReceivePath.h"
#include "hardware_q7/doorservice/services/DeviceMessage.h"
#include "hardware_q7/doorservice/utility/PackageCounter.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/StreamManager.h"

namespace Q7 {
namespace {

const ReadOnce<int> savePackage{IniFile::service, "net", "save-package", 0};

void handOn(BizHandler& owner, QueuedMessage message) {
    Msg_Thread_Pool::Job job = [&owner, message = std::move(message)] { handleDeviceMessage(message, owner.context); };
    if (owner.context.settings.msgThreadCount <= 0)
        Msg_Thread_Pool::runHere(job);
    else if (!owner.msgPool.enqueue(std::move(job)))
        serviceLog("网络通信：入队消息失败(ERROR)\n");
}

} // namespace

void ReceivePath::dispatch(OwnedBytes package, bool isHttp) {
    const int number = countPackage(package.size());
    registerIdentity(package);
    if (savePackage.get() != 0)
        dumpPackage(number, "", package);
    handOn(owner, {std::move(package), inbox.peer, inbox.remote, endpoint.transport, isHttp, number});
    endpoint.onPackageDispatched(inbox.peer);
}

void ReceivePath::registerIdentity(Bytes package) {
    const ReportHeader report{package};
    if (!report.isThere() || report.kind() != ReportKind::connectionCheck)
        return;
    if (const DeviceIds ids = announcedIds(report.payloadText()); !ids.globalId.empty())
        StreamManager::instance().bindIds(endpoint, inbox.remote, ids);
}

} // namespace Q7
