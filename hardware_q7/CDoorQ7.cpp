#include "hardware_q7/CDoorQ7.h"

#include "hardware_q7/DriverTrace.h"
#include "hardware_q7/doorservice/BizHandler.h"
#include "hardware_q7/doorservice/idcard/PhotoDecoder.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "host/DoorInfo.h"
#include "host/EventManager.h"
#include "host/Log.h"
#include "host/MessageBox.h"
#include "host/Translation.h"
#include "platform/File.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace Q7 {
namespace {

namespace setting {

constexpr Setting<int> enableQueue{IniFile::driver, "q7", "enable-queue", 0};
constexpr Setting<int> queueThreadCount{IniFile::driver, "q7", "queue-thread-cnt", 3};
constexpr Setting<int> enablePassive{IniFile::driver, "q7", "enable-passive", 0};
constexpr Setting<int> enableFailPassive{IniFile::driver, "q7", "enable-fail-passive", 1};
constexpr Setting<int> uploadManDetailRight{IniFile::driver, "q7", "upload-man-detail-right", 1};
constexpr Setting<int> serviceEnabled{IniFile::driver, "q7", "service-enabled", 1};
constexpr Setting<int> debugEnabled{IniFile::driver, "q7", "debug-enabled", 1};
constexpr Setting<int> enableSyncMsgHandler{IniFile::driver, "q7", "enable-sync-msg-handler", 0};
constexpr Setting<int> retryTimes{IniFile::driver, "q7", "retry-times", 1};
constexpr Setting<int> openDelayMs{IniFile::driver, "q7", "open-delayms", 0};
constexpr Setting<int> msgTimeout{IniFile::driver, "card", "msg-timeouts", 100};
constexpr Setting<std::string> devOpPassword{IniFile::driver, "q7", "dev-op-password", ""};
constexpr Setting<int> enableDoorFunction{IniFile::driver, "q7", "enable-door-function", 1};
constexpr Setting<int> killDecoderAtExit{IniFile::driver, "q7", "kill-dewlt-atexit", 1};

} // namespace setting

// No more threads than controllers, and no pool without one.
std::unique_ptr<host::TQThreadPoolEx> makeJobPool(bool enableQueue) {
    const int threadCount = enableQueue ? std::min(setting::queueThreadCount.get(), host::DoorInfo::count()) : 0;
    if (threadCount <= 0)
        return nullptr;
    return std::make_unique<host::TQThreadPoolEx>(threadCount, "综合板后台任务");
}

void reportMissingDecoder() {
    const std::string text = host::translateCode(
        "没有检查到软件目录中的证件照片解码库，这可能导致身份证图片解码失败，如果不需要解码图片则忽略此消息！");
    host::AllMessageBox(text, host::BoxType::notice);
    host::TQLogPool::write(host::LogLevel::warning, text);
}

} // namespace

CDoorQ7::CDoorQ7()
    : enableQueue{setting::enableQueue.get() != 0},
      enablePassive{setting::enablePassive.get() != 0},
      enableFailPassive{setting::enableFailPassive.get() != 0},
      uploadManDetailRight{setting::uploadManDetailRight.get() != 0},
      serviceEnabled{setting::serviceEnabled.get() != 0},
      debugEnabled{setting::debugEnabled.get() != 0},
      enableSyncMsgHandler{setting::enableSyncMsgHandler.get() != 0},
      retryTimes{setting::retryTimes.get()},
      openDelayMs{setting::openDelayMs.get()},
      msgTimeout{setting::msgTimeout.get()},
      rightJobs{taskRunner},
      taskRunner{makeJobPool(enableQueue)} {
    host::CEventManager::Instance()->addListener(host::queuedRightEvent, this);
    addFuncInfo(this);
}

CDoorQ7::~CDoorQ7() {
    host::CEventManager::Instance()->removeListener(host::queuedRightEvent, this);
    removeFuncInfo(this);
    terminate();
}

bool CDoorQ7::initialize_impl() {
    if (serviceEnabled) {
        serviceRunning = true;
        clearStopAsked();
        serviceThread = std::thread{&CDoorQ7::doorServiceThread, this};
    }
    if (!platform::fileExists(decoderLibraryFile))
        reportMissingDecoder();
    devOpPassword = setting::devOpPassword.get();
    return true;
}

void CDoorQ7::doorServiceThread() const {
    const host::CalledLogObject call{platform::formatText("q7 main-threadId=%d", platform::currentThreadId())};
    if (BizHandler::instance().runProcess(debugEnabled, enableSyncMsgHandler) < 0)
        host::TQLogPool::write(host::LogLevel::error, "failed to run door service, maybe failed to open service port");
}

void CDoorQ7::terminate_impl() {
    if (serviceThread.joinable()) {
        stopDoorService();
        serviceThread.join();
    }
    taskRunner.waitRunnableTask();
    if (setting::killDecoderAtExit.get() != 0) {
        trace(TraceLevel::detail, "退出解码进程", "综合门禁控制器");
        endDecoderProcess();
    }
}

bool CDoorQ7::isFunctionEnabled(host::HW_FUNCTION function) {
    return function == host::HW_FUNCTION::door && setting::enableDoorFunction.get() != 0;
}

std::string CDoorQ7::getHardwareName() {
    return host::translateCode("综合门禁");
}

std::string CDoorQ7::getAttrib(const std::string& name) {
    return name == "hash-right" || name == "has-dir" ? "1" : "0";
}

} // namespace Q7
