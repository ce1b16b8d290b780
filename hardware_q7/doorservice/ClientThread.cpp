#include "hardware_q7/doorservice/BizHandler.h"
#include "hardware_q7/doorservice/idcard/LocalReader.h"
#include "hardware_q7/doorservice/services/verification/LocalIdCard.h"
#include "hardware_q7/doorservice/utility/FunctionTrace.h"
#include "hardware_q7/doorservice/utility/RunningPause.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"

namespace Q7 {
namespace {

using namespace std::chrono_literals;

// Read at every pass, so that a reader is switched on and off while the service runs.
constexpr Setting<int> readerPort{IniFile::service, "port", "fix", 0};

constexpr auto idlePause = 500ms;
constexpr auto noCardPause = 100ms; // a read without a reader or a card may fail at once

constexpr const char* photoTarget = ".\\id.bmp";

// The cards read in this process, from 0; the count goes on over restarts of the service. Only the reader thread
// touches it, and one such thread ends before the next begins.
int localReadCount = 0;

} // namespace

void BizHandler::ClientThread() {
    const FunctionTrace trace{"BizHandler::ClientThread"};
    while (serviceRunning) {
        if (readerPort.get() == 0) {
            pauseWhileRunning(idlePause);
            continue;
        }
        // As on the message workers: what a read or its checks throw ends that read, not the process.
        try {
            readAndVerify();
        } catch (...) {
            serviceLog("本地读证：(ERROR)捕获到未处理的异常\n");
            pauseWhileRunning(noCardPause);
        }
    }
}

void BizHandler::readAndVerify() const {
    std::string text;
    host::PERSONINFOA person{};
    if (readLocalIdCard(photoTarget, text, person) != 0) {
        pauseWhileRunning(noCardPause);
        return;
    }
    serviceLog("第%d个本地读证：\n", localReadCount++);
    verifyLocalIdCard(text, context.settings, &person);
}

void BizHandler::endClient() {
    if (client.joinable())
        client.join();
}

} // namespace Q7
