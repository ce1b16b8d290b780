#include "hardware_q7/CDoorQ7.h"
#include "hardware_q7/ControllerLookup.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/CodeTables.h"
#include "hardware_q7/protocol/ControllerRecord.h"
#include "hardware_q7/protocol/RecordAnswer.h"
#include "host/CardId.h"
#include "host/TQString.h"
#include "platform/IniWriter.h"

namespace Q7 {
namespace {

using host::CardScanInfo;

constexpr Setting<int> enableAsynSeq{IniFile::driver, "q7", "enable-asyn-seq", 1};

// The 0x38 request asks for the record after the position, the 0x30 request for the one at it.
MsgPtr recordRequest(MsgPtr request, ControllerCommand command, int index) {
    const auto first = static_cast<std::uint32_t>(index) + (command == ControllerCommand::pollRecord ? 1U : 0U);
    putBody(initRecordRequest(request->data, anyTarget, command), recordRequestBody(first));
    return request;
}

std::string cardTextOf(const RecordAnswer& answer) {
    const CardWords card = answer.card();
    if (card.high != 0)
        return recordCardText(answer.entry);
    return host::ConvertCardId(platform::formatText("%010u", card.low), 0, 0);
}

// The fields that a record read by position shares with a polled one.
template <class Record>
void fillEntry(const RecordAnswer& answer, Record& record) {
    record.swipeTime = answer.swipeTime();
    record.cardNo = cardTextOf(answer);
    record.doorIndex = answer.doorIndex();
    record.readerIndex = answer.readerIndex();
    record.passed = answer.result() == static_cast<int>(ControllerResult::success);
    record.resultInfo = resultText(answer.result());
    record.recordFlags = answer.flags();
}

// All but the remark.
void fillScanInfo(const RecordAnswer& answer, CardScanInfo& info) {
    fillEntry(answer, info);
    info.resultDetail = info.resultInfo;
    info.recordKind = recordKindName(answer.entry);
    info.deviceTime = host::TQString::GetTimeFromString(bcdDateTimeText(answer.deviceTime));
    info.recordWord1 = answer.secondCount;
    info.recordWord2 = answer.thirdWord;
}

// For getDirByReader, in this run and, where the board can be an ini key, the next.
void keepReaders(const std::string& board, const RecordAnswer& answer) {
    if (board.empty())
        return;
    const std::string readers = readerInfoText(answer);
    if (platform::isPlainIniValue(board))
        writeSetting(IniFile::checkDoor, "reader-info", board, readers);
    auto controller = controllerOf(board);
    if (controller && controller->readerInfo != readers) {
        controller->readerInfo = readers;
        host::MemoryInfo::Instance()->getDoor()->update(*controller);
    }
}

} // namespace

int CDoorQ7::monCardScan(const std::string& board, int index, CardScanInfo& info, ICommunicator* comm) {
    const MsgPtr request = recordRequest(allocMsg(), ControllerCommand::pollRecord, index);
    const MsgPtr answer = sendRequest(*request, nullptr, msgTimeout, comm, 0);
    const auto decoded = answer ? decodeRecordAnswer(answer->bytes(), RecordAnswerPart::deviceState) : std::nullopt;
    if (!decoded)
        return -1;
    fillScanInfo(*decoded, info);
    info.remark.clear();
    keepReaders(board, *decoded);
    return 0;
}

int CDoorQ7::readRecord(const std::string& /*board*/, int index, host::CardRecord& record, ICommunicator* comm) {
    const MsgPtr request = recordRequest(allocMsg(), ControllerCommand::readRecord, index);
    const MsgPtr answer = sendRequest(*request, nullptr, msgTimeout, comm, 0);
    const auto decoded = answer ? decodeRecordAnswer(answer->bytes(), RecordAnswerPart::entry) : std::nullopt;
    if (!decoded)
        return -1;
    fillEntry(*decoded, record);
    return 0;
}

int CDoorQ7::AsynRequestReadRecord(const std::string& board, int index, ICommunicator* comm) {
    const MsgPtr request = recordRequest(allocMsg(), ControllerCommand::pollRecord, index);
    {
        const std::lock_guard guard{asyncSeqLock};
        asyncSeqByBoard.insert_or_assign(board, ControllerFrame{request->data}.sequence());
    }
    return wasSent(sendRequest(*request, comm)) ? 0 : -1;
}

int CDoorQ7::AsynReceiveReadRecord(std::string& board, int& count, CardScanInfo& info, int timeout,
                                   ICommunicator* comm) {
    int sequence = anySequence;
    if (enableAsynSeq.get() != 0) {
        const std::lock_guard guard{asyncSeqLock};
        if (const auto found = asyncSeqByBoard.find(board); found != asyncSeqByBoard.end())
            sequence = found->second;
    }
    comm = givenOrDefault(comm);
    if (!comm)
        return noAnswer;
    const MsgPtr answer = allocMsg();
    if (expectRecv(*comm, *answer, timeout, ControllerCommand::pollRecord, sequence) != 0)
        return noAnswer;
    const auto decoded = decodeRecordAnswer(answer->bytes(), RecordAnswerPart::deviceNumber);
    if (!decoded)
        return noAnswer;
    fillScanInfo(*decoded, info);
    board = decoded->deviceNumber;
    keepReaders(board, *decoded);
    count = collectedCount(*decoded);
    return 0;
}

} // namespace Q7
