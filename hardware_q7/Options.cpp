#include "hardware_q7/CDoorQ7.h"
#include "hardware_q7/ControllerLookup.h"
#include "hardware_q7/DriverTrace.h"
#include "host/Keyboard.h"
#include "host/MessageBox.h"
#include "host/Translation.h"
#include "platform/Text.h"

namespace Q7 {
namespace {

using host::Key;

constexpr std::chrono::milliseconds pollInterval{50};
constexpr int passesPerWaitLine = 200;

bool userSaysYes(const char* question, const std::string& board) {
    const std::string text = platform::formatText(host::translateCode(question).c_str(), board.c_str());
    return host::AllMessageBox(text, host::BoxType::yesNo) == host::BoxAnswer::yes;
}

} // namespace

int CDoorQ7::setOption(const std::string& board, const std::string& name, const std::string& value,
                       const std::string& /*text*/, int /*number*/, ICommunicator* comm) {
    if (name == "callCmd")
        return callCmdText(board, value, comm);
    if (name != "fullMode")
        return reportUnsupported();
    if (value == "start")
        return startFullMode(board);
    if (value == "stop")
        return stopFullMode(board);
    if (value == "commit")
        return doCommitFlash(board);
    return reportUnsupported();
}

bool CDoorQ7::isInFullMode(const std::string& board) const {
    const std::lock_guard guard{fullModeLock};
    const auto found = fullModeBoards.find(board);
    return found != fullModeBoards.end() && found->second == 1;
}

void CDoorQ7::setFullMode(const std::string& board, bool open) {
    const std::lock_guard guard{fullModeLock};
    fullModeBoards[board] = open ? 1 : 0;
}

// A start that fails leaves the mode closed, and the image discarded.
int CDoorQ7::startFullMode(const std::string& board) {
    const auto controller = controllerOf(board);
    ExchangeMaps maps;
    maps.integers["rightMode"] = getRightMode(pointerTo(controller));
    maps.texts["ip"] = controller ? controller->address : "";
    setFullMode(board, true);
    const int result = doExchange(maps, 0, board);
    if (result != 0)
        setFullMode(board, false);
    return result;
}

int CDoorQ7::stopFullMode(const std::string& board) {
    if (!waitForRightJobs(board))
        return -1;
    setFullMode(board, false);
    ExchangeMaps maps;
    const auto controller = controllerOf(board);
    maps.integers["rightMode"] = getRightMode(pointerTo(controller));
    return doExchange(maps, 1, board);
}

// Rights that background jobs still write, or wait to write, belong in the image. Holds no lock of the driver.
bool CDoorQ7::waitForRightJobs(const std::string& board) {
    for (int pass = 0; !taskRunner.waitRunnableTask(pollInterval); ++pass) {
        if (pass % passesPerWaitLine == 0)
            trace(TraceLevel::detail,
                  platform::formatText("wait message queue empty(message_count=%d) before stop fullMode...",
                                       taskRunner.unfinishedJobs()));
        if (host::areKeysHeld({Key::leftControl, Key::leftShift, Key::x}) &&
            userSaysYes("要中断对设备[%s]的全量上传吗？", board))
            return false;
        if (host::areKeysHeld({Key::leftControl, Key::leftShift, Key::f}) &&
            userSaysYes("要强制对设备[%s]全量上传吗？", board))
            return true;
    }
    return true;
}

} // namespace Q7
