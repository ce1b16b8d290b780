#include "hardware_q7/CDoorQ7.h"
#include "hardware_q7/ControllerLookup.h"
#include "hardware_q7/PowerCaller.h"
#include "hardware_q7/QueuedLines.h"
#include "hardware_q7/doorservice/utility/RightSyncFiles.h"
#include "host/DoorCommMgr.h"
#include "host/InfoExt.h"
#include "host/Log.h"
#include "host/MessageBox.h"
#include "host/People.h"
#include "host/TQString.h"
#include "host/Translation.h"
#include "platform/File.h"
#include "platform/Path.h"

namespace Q7 {
namespace {

constexpr std::string_view queuedOperationRow = "doorRightOp";
constexpr std::string_view cardRightRow = "card-right";
constexpr int defaultRightMode = 2;

void logFailure(const std::string& text) {
    host::TQLogPool::write(host::LogLevel::error, text);
}

void reportUnknownController(const std::string& board) {
    logFailure("failed to find control, id = " + board + ", globalId=nul");
}

std::string nowText() {
    return host::TQString::GetTimeString(platform::now());
}

// None for an operation that has no line, or for texts that a line cannot hold.
std::optional<std::string> rightLineOf(RightOperation op, const host::PowerInfo& right,
                                       const RightRecordContext& context) {
    switch (op) {
    case RightOperation::write:
        return rightAddLine(rightLineValuesOf(right, context));
    case RightOperation::remove:
        return rightDeleteLine(right.getFullCard());
    case RightOperation::clearAll:
        return rightClearLine();
    }
    return std::nullopt;
}

// The operation of a line; 3 is written as 1 is.
std::optional<RightOperation> lineOperationOf(int op) {
    switch (op) {
    case 1:
    case 3:
        return RightOperation::write;
    case 2:
        return RightOperation::remove;
    case 4:
        return RightOperation::clearAll;
    default:
        return std::nullopt;
    }
}

// Fields of a card-right row that each write or delete renews.
void renew(host::EvInfoExt& row, const std::string& number) {
    row.text(4) = number;
    if (row.text(5).empty())
        row.text(5) = host::allocUUID();
    row.time2() = nowText();
}

// Takes `readers` from the card-right rows of controller `number`: with `onlyThatCard` from those of `card`, else
// from all. The query alone would not do, since an empty card matches every row.
int unmarkRows(const std::string& card, int number, std::uint64_t readers, bool onlyThatCard) {
    const std::string numberText = std::to_string(number);
    std::vector<host::EvInfoExt> rows;
    int result = host::databaseAccess::queryInfoExt(cardRightRow, card, numberText, rows);
    if (onlyThatCard)
        std::erase_if(rows, [&](const host::EvInfoExt& row) { return row.text(2) != card; });
    const std::uint32_t kept = ~static_cast<std::uint32_t>(readers) & 0xFFU;
    for (host::EvInfoExt& row : rows) {
        row.integer(2) = static_cast<int>(static_cast<std::uint32_t>(row.integer(2)) & kept);
        renew(row, numberText);
        result = host::databaseAccess::updateInfoExt(row);
    }
    return result;
}

} // namespace

CDoorQ7::RightRoute CDoorQ7::routeOf(RightOperation op, const std::optional<host::DRController>& controller) const {
    if (controller && !controller->isDevReachable())
        return RightRoute::database;
    if (enablePassive)
        return RightRoute::passive;
    if (enableQueue && op != RightOperation::clearAll)
        return RightRoute::job;
    return RightRoute::direct;
}

std::optional<int> CDoorQ7::routeAway(RightOperation op, const std::string& board, const host::PowerInfo& right,
                                      ICommunicator* comm) {
    const auto controller = controllerOf(board);
    switch (routeOf(op, controller)) {
    case RightRoute::database:
        return writeOp_db(static_cast<int>(op), board, controller->address, right, comm);
    case RightRoute::passive:
        return writeOp_passive(static_cast<int>(op), board, right, comm);
    case RightRoute::job:
        rightJobs.add(board,
                      std::make_unique<PowerCaller>(right.clone(), board, comm, op == RightOperation::remove, *this));
        return 0;
    case RightRoute::direct:
        break;
    }
    return std::nullopt;
}

int CDoorQ7::writePower(const std::string& board, const host::PowerInfo& right, ICommunicator* comm) {
    if (const auto result = routeAway(RightOperation::write, board, right, comm))
        return *result;
    return writePower_i(board, right, comm, 0);
}

int CDoorQ7::deletePower(const std::string& board, host::PowerInfo& right, ICommunicator* comm) {
    if (const auto result = routeAway(RightOperation::remove, board, right, comm))
        return *result;
    return deletePower_i(board, right, comm, 0);
}

int CDoorQ7::appendPower(const std::string& board, int& /*index*/, host::PowerInfo& right, ICommunicator* comm) {
    return writePower(board, right, comm);
}

int CDoorQ7::writeOp_db(int op, const std::string& board, const std::string& address, const host::PowerInfo& right,
                        ICommunicator* /*comm*/) {
    host::EvInfoExt row;
    row.text(1) = queuedOperationRow;
    row.text(2) = std::to_string(host::TQString::GetIp(address));
    row.text(3) = right.getFullCard();
    row.text(4) = std::to_string(op);
    row.text(5) = board;
    row.text(6) = right.asString();
    row.integer(3) = 0;
    row.time1() = nowText();
    return host::databaseAccess::insertInfoExt(row);
}

int CDoorQ7::writeOp_passive(int op, const std::string& board, const host::PowerInfo& right, ICommunicator* /*comm*/) {
    const auto operation = lineOperationOf(op);
    if (!operation) {
        if (controllerOf(board))
            return 0; // an operation without a line
        reportUnknownController(board);
        return -1;
    }
    if (*operation != RightOperation::write)
        return writeOp_passive(*operation, board, right, {});
    // The line gives the holder what a frame would: forced readers, marks, or nothing at all.
    const auto holder = holderOfWrite(board, right);
    return holder ? writeOp_passive(*operation, board, right, holder->context) : 0;
}

int CDoorQ7::writeOp_passive(RightOperation op, const std::string& board, const host::PowerInfo& right,
                             const RightRecordContext& context) {
    const auto controller = controllerOf(board);
    if (!controller) {
        reportUnknownController(board);
        return -1;
    }
    const auto line = rightLineOf(op, right, context);
    if (!line) {
        logFailure("权限同步行无法生成，卡号或时间中有同步行不能容纳的字符，控制器=" + board);
        return -1;
    }
    return writeRightSyncFile(rightFileKey(*controller), *line);
}

int CDoorQ7::writeRightSyncFile(const std::string& key, const std::string& line) {
    if (!platform::isPlainName(key)) {
        // The key is not shown: it may hold what would break the log's line.
        logFailure("控制器标识不能作为权限同步文件名，权限同步行未写入");
        return -1;
    }
    return appendPendingRights(key, line) ? 0 : -1;
}

int CDoorQ7::keepAheadOfQueuedLines(RightOperation op, const std::string& board, const host::PowerInfo& right,
                                    const RightRecordContext& context) {
    const auto controller = controllerOf(board);
    // Most often nothing waits, and then nothing is read.
    if (!controller || !areRightsWaiting(rightFileKey(*controller)))
        return 0;
    const std::string key = rightFileKey(*controller);
    // In this order, so that a line that the service moves meanwhile is seen in one file or the other.
    const std::string lines = platform::readFile(syncPendingPath(key)).value_or("") + "\n" +
                              platform::readFile(syncProcessingPath(key)).value_or("");
    if (!isUndoneByQueuedLine(lines, op, right.getFullCard()) || writeOp_passive(op, board, right, context) == 0)
        return 0;
    logFailure("控制器权限已修改，但同步文件中等待的权限会在控制器获取时覆盖它，卡号=" + right.getFullCard() +
               "，控制器=" + board);
    return -1;
}

int CDoorQ7::handle(int event, std::intptr_t /*param*/, void* data) {
    if (event != host::queuedRightEvent || !data)
        return notHandled;
    const auto& row = *static_cast<const host::EvInfoExt*>(data);

    int result = -99;
    host::PowerInfo right;
    if (host::PowerInfo::fromString(row.text(6), right) >= 0) {
        const std::string& board = row.text(5);
        ICommunicator* const comm = host::CDoorCommMgr::Instance()->getCommByBoard(board);
        switch (const int op = host::TQString::GetInt(row.text(4))) {
        case 1:
            result = writePower(board, right, comm);
            break;
        case 2:
            result = deletePower(board, right, comm);
            break;
        case 4:
            result = resetPowers(board, comm);
            break;
        default:
            logFailure(platform::formatText("错误的权限操作类型.op=%d,address=%s,card=%s", op, board.c_str(),
                                            row.text(3).c_str()));
        }
    }
    if (result != 0)
        logFailure(platform::formatText("数据库本地设备权限同步失败，ret=%d,evInfoExt id=%d,card=%s", result, row.id,
                                        row.text(3).c_str()));
    return result;
}

int CDoorQ7::getRightMode(const host::DRController* controller) {
    if (!controller)
        return defaultRightMode;
    const auto mode = controller->attributes.find("rightMode");
    if (mode != controller->attributes.end() && !mode->second.empty())
        return host::TQString::GetInt(mode->second);
    host::msgBoxAutoClose(
        platform::fillTemplate(
            host::translateCode("警告：软件侧没有设备的权限模式，请查询此设备状态来获取！名称=%s，序号=%s。"),
            {controller->name, controller->number}),
        1000);
    return defaultRightMode;
}

int CDoorQ7::markCardRight(const std::string& card, int number, std::uint32_t readers, const std::string& start,
                           const std::string& end, int zone, int count, int person) {
    const std::string numberText = std::to_string(number);
    std::vector<host::EvInfoExt> rows;
    if (const int queried = host::databaseAccess::queryInfoExt(cardRightRow, card, numberText, rows); queried != 0)
        return queried;
    // An empty card would match every row of the controller.
    std::erase_if(rows, [&](const host::EvInfoExt& row) { return row.text(2) != card; });

    host::EvInfoExt row;
    if (!rows.empty()) {
        row = rows.front();
    } else {
        row.text(1) = cardRightRow;
        row.text(2) = card;
    }
    row.integer(2) = static_cast<int>(static_cast<std::uint32_t>(row.integer(2)) | readers);
    renew(row, numberText);
    row.laterText(1) = start;
    row.laterText(2) = end;
    row.laterText(3) = std::to_string(zone);
    row.laterText(4) = std::to_string(count);
    row.laterText(8) = std::to_string(person);
    if (!rows.empty())
        return host::databaseAccess::updateInfoExt(row);
    row.time1() = row.time2();
    return host::databaseAccess::insertInfoExt(row);
}

int CDoorQ7::unmarkCardRight(const std::string& card, int number, std::uint64_t readers) {
    return unmarkRows(card, number, readers, true);
}

int CDoorQ7::unmarkAllCardRights(int number) {
    return unmarkRows("", number, 0xFF, false);
}

} // namespace Q7
