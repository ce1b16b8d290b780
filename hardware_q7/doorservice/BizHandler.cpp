#include "hardware_q7/doorservice/BizHandler.h"

#include "hardware_q7/doorservice/ClientAcceptor.h"
#include "hardware_q7/doorservice/DgramEndPoint.h"
#include "hardware_q7/doorservice/FileLimit.h"
#include "hardware_q7/doorservice/InjectionWatch.h"
#include "hardware_q7/doorservice/services/area/AntibackEndpoint.h"
#include "hardware_q7/doorservice/services/records/RecordOutput.h"
#include "hardware_q7/doorservice/services/rights/App2WhiteList.h"
#include "hardware_q7/doorservice/utility/ConnectionPool.h"
#include "hardware_q7/doorservice/utility/PackageCounter.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/StreamManager.h"

#include <ace/Log_Msg.h>

namespace Q7 {
namespace {

// Port 0 would be one that no controller knows.
bool isPort(int number) {
    return number > 0 && number <= UINT16_MAX;
}

ACE_INET_Addr localAddress(int port) {
    return anyLocalAddress(static_cast<std::uint16_t>(port));
}

// Once the service's own sockets are open. Select, and the size of the epoll reactor, may bound it below the limit of
// open files.
void logConnectionRoom(const EventLoop& loop) {
    const std::size_t openFiles = openFileCount();
    const auto room = static_cast<unsigned long>(connectionRoom(loop.handleBound(), openFiles));
    const auto limit = static_cast<unsigned long>(loop.fileLimit());
    const auto bound = static_cast<unsigned long>(loop.handleBound());
    const auto open = static_cast<unsigned long>(openFiles);
    if (bound >= limit)
        serviceLog("可同时保持约%lu个TCP连接(打开文件数上限=%lu，已打开%lu个)\n", room, limit, open);
    else if (loop.isEpoll())
        serviceLog("可同时保持约%lu个TCP连接(epoll只监视小于%lu的句柄，打开文件数上限=%lu，已打开%lu个)\n", room, bound,
                   limit, open);
    else
        serviceLog("可同时保持约%lu个TCP连接(select只能监视小于%lu的句柄，打开文件数上限=%lu，已打开%lu个)\n", room,
                   bound, limit, open);
}

} // namespace

BizHandler& BizHandler::instance() {
    static BizHandler handler;
    return handler;
}

void BizHandler::stop() {
    serviceLog("BizHandler::stop called\n");
    serviceRunning = false;
    markStopAsked();
    ACE_DEBUG((LM_DEBUG, "(%P|%t) exiting\n"));

    std::unique_lock held{stateLock};
    if (activeLoop) {
        serviceLog("end run reactor event loop\n");
        activeLoop->wake();
    }
    stateChanged.wait(held, [this] { return serviceIdle; });
}

void BizHandler::loadSettings() {
    context.settings = readServiceSettings();
    initApp2();
}

// The endpoints outlive the workers, so that a message handled during the stop still gets its answer.
int BizHandler::runService(int reactorType) {
    std::optional<EventLoop> loop{reactorType};
    setState(&*loop, false);

    const ServiceSettings& settings = context.settings;
    const bool hasServed =
        dbPool.start(settings.dbThreadCount) && msgPool.start(settings.msgThreadCount) && serve(*loop);
    serviceRunning = false;
    endProxy();
    endMaintenance();
    endClient();
    stopPools();
    closePool(-1); // all of them

    setState(nullptr, false);
    StreamManager::instance().clear();
    loop.reset();
    setState(nullptr, true);
    return hasServed ? 0 : -1;
}

bool BizHandler::serve(EventLoop& loop) {
    const InjectionWatch injectionWatch;
    const PackageSequenceWriter sequenceWriter;
    if (!openServicePort(loop))
        return false;
    ClientAcceptor acceptor{*this, loop};
    acceptor.open(localAddress(context.settings.port));
    if (!openAreaServer(loop))
        return false;
    startRecordOutput(context.settings, [this](Msg_Thread_Pool::Job job) { return dbPool.enqueue(std::move(job)); });
    tickEachSecond(loop);
    logConnectionRoom(loop);

    serviceLog("begin to run reactor event loop\n");
    serviceLog("服务启动完成\n");
    loop.run();
    serviceLog("run reactor event loop ended\n");
    return true;
}

bool BizHandler::openServicePort(EventLoop& loop) {
    const int port = context.settings.port;
    serviceLog("open service port %d\n", port);
    if (!isPort(port))
        serviceLog("ＥＲＲＯＲ：服务端口%d无效，[net] port 应在1到65535之间\n", port);
    const auto endpoint = isPort(port) ? std::make_shared<Dgram_Endpoint>(localAddress(port), *this, loop) : nullptr;
    if (!endpoint || endpoint->get_handle() == ACE_INVALID_HANDLE)
        serviceLog("ＥＲＲＯＲ：打开服务端口失败，open service port %d FAILED.\n", port);
    if (endpoint && loop.add(endpoint))
        return true;
    ACE_ERROR((LM_ERROR, "ACE_Reactor::register_handler\n"));
    return false;
}

// The loop keeps the endpoint until it ends.
bool BizHandler::openAreaServer(EventLoop& loop) const {
    const int port = context.settings.antibackServicePort;
    if (port == 0)
        return true;
    serviceLog("open antiback port %d\n", port);
    const auto endpoint = isPort(port) ? std::make_shared<Antiback_Endpoint>(localAddress(port)) : nullptr;
    if (!endpoint || endpoint->get_handle() == ACE_INVALID_HANDLE)
        serviceLog("ＥＲＲＯＲ：打开反潜回/限次服务端口失败，open antiback port %d FAILED.\n", port);
    if (endpoint && loop.add(endpoint))
        return true;
    ACE_ERROR((LM_ERROR, "ACE_Reactor::register_handler\n"));
    return false;
}

void BizHandler::tickEachSecond(EventLoop& loop) {
    loop.after(std::chrono::seconds{1}, [this, &loop] {
        recordOutput().tick();
        tickEachSecond(loop);
    });
}

// In this order, because messages make records, and the records that wait for more go to the store at a stop.
void BizHandler::stopPools() {
    if (context.settings.msgThreadCount > 0)
        msgPool.stop(2);
    recordOutput().stop();
    dbPool.stop(3);
}

// Before the pools stop, so that a package that it replays is handled whole.
void BizHandler::endMaintenance() {
    if (maintainer.joinable())
        maintainer.join();
}

void BizHandler::endProxy() {
    if (proxy.joinable())
        proxy.join();
}

void BizHandler::setState(EventLoop* loop, bool isIdle) {
    const std::lock_guard guard{stateLock};
    activeLoop = loop;
    serviceIdle = isIdle;
    stateChanged.notify_all();
}

} // namespace Q7
