#include "hardware_q7/ReportHooks.h"
#include "hardware_q7/doorservice/BizHandler.h"
#include "hardware_q7/doorservice/idcard/PhotoDecoder.h"
#include "hardware_q7/doorservice/utility/ModulePath.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/Sound.h"
#include "hardware_q7/protocol/StoreLayout.h"
#include "host/IdCardFunctions.h"
#include "host/SiteFolder.h"
#include "host/TQEnvironment.h"
#include "host/TQString.h"
#include "platform/Console.h"
#include "platform/File.h"
#include "platform/Path.h"

namespace Q7 {
namespace {

const ReadOnce<int> deleteOldLog{IniFile::local, "data", "del-hist-log-file", 1};
constexpr Setting<int> localReaderEnabled{IniFile::local, "port", "service-enabled", 0};
constexpr Setting<int> reactorType{IniFile::local, "common", "sdk-reactor-type", 1};

void prepareServiceFolder() {
    const auto folder = platform::nativePath(getModulePath(host::utilityLibraryName)).parent_path();
    if (folder.has_relative_path())
        setServiceDir(platform::pathText(folder));
    platform::createFolder(serviceDir() + "\\tmp");
    platform::createFolder(serviceDir() + "\\xml");
}

void startRunLog() {
    constexpr const char* file = ".\\log\\运行日志.txt";
    constexpr std::uint64_t maxSizeAtStart = 100U << 20U;
    platform::createFolder(".\\log");
    if (platform::fileSize(file) > maxSizeAtStart) {
        const std::string time = host::TQString::GetTimeString(platform::now(), "%Y%m%d%H%M%S");
        if (deleteOldLog.get() != 0)
            platform::removeFile(file);
        else
            platform::renameFile(file, ".\\log\\" + time + "-运行日志.txt");
    }
    openLogFile(file);
    writeConsoleInBlocks(!platform::isTerminalOutput());
}

void reportFailedStart() {
    constexpr const char* reason = "综合门禁控制器运行失败，可能是端口被其它进程占用！";
    serviceLog("failed to run BizHandler::runProcess in DoorServiceCaller\n");
    serviceLog("%s\n", reason);
    host::TQEnvironment::AddEnvVariable(host::TQEnvironment::startErrorVariable, reason);
}

} // namespace

int BizHandler::runProcess(bool debug, bool defaultHandlerEnabled) {
    storeLayout::setRecordSizeByMode();
    photoDecoder = &host::parse2ndBmp;
    context.defaultHandlerEnabled = defaultHandlerEnabled;
    context.asyncRecordHook = hookOverrides.asyncRecordHook ? hookOverrides.asyncRecordHook : askHostVerification;
    context.messageHook = hookOverrides.messageHook ? hookOverrides.messageHook : RptMsgHandler_SyncMsgHandler;
    prepareServiceFolder();
    startRunLog();
    serviceDebug = debug;
    readApplication();
    loadSettings(); // before any thread reads them

    int result = -1;
    try {
        maintainer = std::thread{&BizHandler::MaintainThread, this};
    } catch (const std::system_error& error) {
        serviceLog("failed to start BizHandler::MaintainThread: %s\n", error.what());
    }
    if (maintainer.joinable()) {
        // Only with the service, which ends it.
        if (localReaderEnabled.get() != 0) {
            try {
                client = std::thread{&BizHandler::ClientThread, this};
            } catch (const std::system_error& error) {
                serviceLog("failed to start BizHandler::ClientThread: %s\n", error.what());
            }
        }
        try {
            proxy = std::thread{&BizHandler::ProxyThread};
        } catch (const std::system_error& error) {
            serviceLog("failed to start BizHandler::ProxyThread: %s\n", error.what());
        }
        result = runService(reactorType.get());
    }
    if (result < 0)
        reportFailedStart();
    stopSounds();
    writeConsoleInBlocks(false);
    closeLogFile();
    return result;
}

void stopDoorService() {
    BizHandler::instance().stop();
}

} // namespace Q7
