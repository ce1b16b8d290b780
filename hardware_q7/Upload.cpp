#include "hardware_q7/CDoorQ7.h"
#include "hardware_q7/ControllerLookup.h"
#include "hardware_q7/DriverTrace.h"
#include "hardware_q7/UploadFiles.h"
#include "hardware_q7/protocol/Request.h"
#include "hardware_q7/protocol/RightStoreImage.h"
#include "host/DoorCommMgr.h"
#include "host/Log.h"
#include "host/MessageBox.h"
#include "host/TQString.h"
#include "host/Translation.h"
#include "platform/Text.h"

#include <atomic>

namespace Q7 {
namespace {

constexpr int attemptsBeforeAsking = 3;

// What the user chose for blocks that keep failing: leave them out without asking, for the rest of the process.
std::atomic<bool> ignoreEepromErrors = false;
std::atomic<bool> ignoreFlashErrors = false;

struct Phase {
    int type; // of the batch exchange
    std::uint32_t kind;
    const char* title;
    const char* question;
    double percentFrom;
    double percentSpan;
    std::atomic<bool>& ignoreErrors;
    bool logsBlocks;
};

Phase eepromPhase() {
    return {1,
            0x01000001,
            "全量上传控制器%s-上传EEPROM(%d/%d)",
            "写入EEPROM数据块到控制器%s(0x%08X)失败，是否要继续尝试？忽略错误并不再提示请点取消！",
            0,
            20,
            ignoreEepromErrors,
            false};
}

Phase flashPhase() {
    return {2,
            0x01000002,
            "全量上传控制器%s-上传FLASH(%d/%d)",
            "写入FLASH数据块到控制器%s(0x%08X)失败，是否要继续尝试？忽略错误并不再提示请点取消！",
            20,
            80,
            ignoreFlashErrors,
            true};
}

// Logs it when there is no image to upload. Makes no image.
bool isPrepared(const std::string& board) {
    const RightStoreImage* const image = findRightStore(board);
    if (image && image->isPrepared())
        return true;
    host::TQLogPool::write(
        host::LogLevel::error,
        platform::formatText(host::translateCode("没有准备好的权限映像可上传，snId=%s").c_str(), board.c_str()));
    return false;
}

OwnedBytes uploadBlockBody(std::uint32_t address, std::uint32_t kind, Bytes data) {
    OwnedBytes body(longBodyLength);
    ByteWriter out{body};
    out.u32le(0, address);
    out.u32le(4, kind);
    out.bytes(8, atMost(data, StoreInfo::blockSize));
    return body;
}

// Sends a prepared image to its controller block by block, and then has the controller restart. The attribute
// "left-out" counts the blocks that were not taken and that the user chose to leave out; "result" is "0" once the
// upload ran, and "-1" when the image was no longer prepared as the job began, and nothing was sent.
class UploadCaller final : public host::TQRunnableEx {
public:
    UploadCaller(std::string board, ICommunicator* comm, CDoorQ7& owner, int rightMode, int retries, bool logsBlocks)
        : board{std::move(board)},
          comm{comm},
          owner{owner},
          rightMode{rightMode},
          retries{retries},
          logsBlocks{logsBlocks} {
        state().setName(platform::formatText(host::translateCode("全量上传控制器%s").c_str(), this->board.c_str()));
        state().setAttribute("left-out", "0");
    }

    int run() override {
        // A failed start after the commit may have discarded the image while the job waited.
        if (!isPrepared(board)) {
            state().setAttribute("result", "-1");
            return 0;
        }
        ExchangeMaps ranges = maps();
        CDoorQ7::doExchange(ranges, 3, board);
        uploadPhase(eepromPhase(), ranges.integers["eeprom-start"], ranges.integers["eeprom-stop"]);
        uploadPhase(flashPhase(), ranges.integers["flash-start"], ranges.integers["flash-stop"]);
        restart();
        state().setAttribute("result", "0");
        return 0;
    }

private:
    ExchangeMaps maps() const {
        ExchangeMaps made;
        made.integers["rightMode"] = rightMode;
        return made;
    }

    void uploadPhase(const Phase& phase, int start, int stop) {
        const int total = std::max(stop - start, 1);
        for (int block = start; block < stop; ++block) {
            const double percent = phase.percentFrom + (block - start) * phase.percentSpan / total;
            state().setAttribute("percent", platform::formatText("%d%%", static_cast<int>(percent)));
            state().setName(platform::formatText(host::translateCode(phase.title).c_str(), board.c_str(), block, stop));

            ExchangeMaps wanted = maps();
            wanted.integers["type"] = phase.type;
            wanted.integers["block"] = block;
            CDoorQ7::doExchange(wanted, 4, board);
            const Bytes data = wanted.blocks["data"];
            if (!data.empty())
                sendBlock(phase, static_cast<std::uint32_t>(block) * StoreInfo::blockSize, data);
        }
    }

    void sendBlock(const Phase& phase, std::uint32_t address, Bytes data) {
        for (int attempts = 1;; ++attempts) {
            if (sendOnce(phase, address, data))
                return;
            if (attempts < attemptsBeforeAsking)
                continue;
            if (phase.ignoreErrors || !askToTryAgain(phase, address)) {
                leaveOut();
                return;
            }
            attempts = 0;
        }
    }

    bool sendOnce(const Phase& phase, std::uint32_t address, Bytes data) {
        const MsgPtr request = owner.allocMsg();
        putBody(initLongRequest(request->data, anyTarget, ControllerCommand::uploadBlock),
                uploadBlockBody(address, phase.kind, data));
        int code = 0;
        const MsgPtr answer = owner.sendRequest(*request, &code, owner.getTimeout(), comm, retries + 1);
        const bool taken = answer && ControllerFrame{answer->bytes()}.result() != 0;
        if (phase.logsBlocks && logsBlocks)
            writeTextFile(platform::formatText("flashUpload address=0x%08X, ret=%d\n", address, taken ? 0 : -1) +
                              host::TQString::BinaryToHex(atMost(data, StoreInfo::blockSize)) + "\n",
                          uploadFiles::flashUploadLog(board));
        return taken;
    }

    // Cancel also leaves out every later block of the phase that fails.
    bool askToTryAgain(const Phase& phase, std::uint32_t address) {
        const std::string text =
            platform::formatText(host::translateCode(phase.question).c_str(), board.c_str(), address);
        const host::BoxAnswer answer = host::AllMessageBox(text, host::BoxType::yesNoCancel);
        trace(TraceLevel::detail, platform::formatText(host::translateCode("提示：%s。用户选择：%d").c_str(),
                                                       text.c_str(), static_cast<int>(answer)));
        if (answer == host::BoxAnswer::cancel)
            phase.ignoreErrors = true;
        return answer != host::BoxAnswer::cancel && answer != host::BoxAnswer::no;
    }

    void leaveOut() {
        state().setAttribute("left-out", std::to_string(host::TQString::GetInt(state().attribute("left-out")) + 1));
    }

    // The controller does not confirm a restart.
    void restart() {
        state().setName(
            platform::formatText(host::translateCode("全量上传控制器%s-重新启动(%d/%d)").c_str(), board.c_str(), 1, 1));
        const MsgPtr request = owner.allocMsg();
        putBody(initRequestHeader(request->data, anyTarget, ControllerCommand::restart), {});
        owner.sendRequest(*request, comm);
    }

    const std::string board;
    ICommunicator* const comm;
    CDoorQ7& owner;
    const int rightMode;
    const int retries;
    const bool logsBlocks;
};

} // namespace

int CDoorQ7::doCommitFlash(const std::string& board) {
    if (!isPrepared(board))
        return -1;
    ICommunicator* const comm = host::CDoorCommMgr::Instance()->getCommByBoard(board);
    const auto controller = controllerOf(board);
    taskRunner.addRunnableTask(std::make_unique<UploadCaller>(board, comm, *this, getRightMode(pointerTo(controller)),
                                                              retryTimes, debugEnabled));
    return 0;
}

} // namespace Q7
