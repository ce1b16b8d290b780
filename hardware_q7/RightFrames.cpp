#include "hardware_q7/CDoorQ7.h"
#include "hardware_q7/ControllerLookup.h"
#include "hardware_q7/DriverTrace.h"
#include "hardware_q7/LoadTimeSettings.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/SiteKeys.h"
#include "host/CardId.h"
#include "host/Log.h"
#include "host/MessageBox.h"
#include "host/People.h"
#include "host/TQString.h"
#include "host/Translation.h"

#include <climits>

namespace Q7 {
namespace {

const ReadOnce<int> blackForceReader{IniFile::driver, "q7", "black-force-reader", 0};
const ReadOnce<int> reportLossState{IniFile::driver, "card", "enable-report-loss-state", 1};
const ReadOnce<int> reportExpireState{IniFile::driver, "card", "enable-expire-state", 0};
const ReadOnce<int> cardCode{IniFile::driver, "q7", "code", 0};

constexpr std::size_t idCardSize = 18;
constexpr std::size_t fingerTemplateLength = 2 * fingerTemplateSize;
constexpr int lostCardState = 5;
constexpr int nameMode = 1;

// What the host knows of whoever holds the right.
struct Holder {
    std::optional<host::ManItem> man;
    bool lost = false;
    bool expired = false;
};

// By staff number; else, where the site asks for it, by the ID number that is the card, or by the card.
Holder holderOf(const host::PowerInfo& right, bool byCard, const std::string& now) {
    Holder holder;
    if (!right.staffNumber.empty())
        holder.man = host::OrgInfo::getMan(host::OrgInfo::getManByStaffNbr(right.staffNumber));
    if (holder.man || !byCard)
        return holder;
    if (right.getFullCard().size() == idCardSize) {
        holder.man = host::OrgInfo::getMan(host::OrgInfo::getManByIdNO(right.getFullCard()));
    } else if (const auto card = host::databaseAccess::getCard(host::ConvertCardId(right.getFullCard(), 0, 0))) {
        holder.man = host::OrgInfo::getMan(card->person);
        holder.lost = card->state == lostCardState;
        holder.expired = card->startTime > now || card->endTime < now;
    }
    return holder;
}

bool keepsFingers(const std::optional<host::DRController>& controller) {
    if (!controller)
        return false;
    const auto finger = controller->attributes.find("finger");
    return finger != controller->attributes.end() && host::TQString::GetBool(finger->second);
}

struct FingerCard {
    std::string card;
    int type;
};

// The card that stands for the person's fingerprint in the host and on the controller.
FingerCard fingerCardOf(const host::ManItem& man) {
    const auto number =
        static_cast<unsigned>(host::FingerMan::allocId(man.id)) + static_cast<unsigned>(fingerCardOffset.get());
    return {host::ConvertCardId(platform::formatText("%010u", number), 0, 0),
            man.kind == "1" || man.kind == "3" ? 1 : 2};
}

std::uint32_t cardNumberOf(const std::string& card) {
    return host::TQString::GetUnsignedInt(card);
}

void notify(const char* format, const std::vector<std::string>& values) {
    host::msgBoxAutoClose(platform::fillTemplate(host::translateCode(format), values), 3000);
}

} // namespace

int CDoorQ7::timeoutTimes(int factor) const {
    return std::clamp(msgTimeout.load(), 0, INT_MAX / factor) * factor;
}

std::optional<CDoorQ7::RightHolder> CDoorQ7::holderOfWrite(const std::string& board,
                                                           const host::PowerInfo& right) const {
    // Read at the first write, whoever holds it, and kept from then on.
    const auto forcedReaders = static_cast<std::uint8_t>(blackForceReader.get());
    const Holder holder = holderOf(right, uploadManDetailRight, host::TQString::GetTimeString(platform::now()));
    const host::ManItem* const man = holder.man ? &*holder.man : nullptr;
    if (man && right.getFullCard().size() == idCardSize && man->kind == "1" &&
        !host::TAV_session::haveRight(man->id, "func", host::rightToWriteIdCards))
        return std::nullopt;

    RightHolder written{.man = holder.man,
                        .context = {.rightMode = getRightMode(pointerTo(controllerOf(board))),
                                    .name = man ? man->name : std::string{},
                                    .forcedReaders = std::nullopt,
                                    .lost = reportLossState.get() != 0 && holder.lost,
                                    .expired = reportExpireState.get() != 0 && holder.expired,
                                    .personType = man ? host::TQString::GetInt(man->type) : 0,
                                    .fingerCard = std::nullopt,
                                    .scramble = {static_cast<std::uint32_t>(cardCode.get()), &scrambleTable()}}};
    if (man && man->blacklist == 1) {
        written.context.forcedReaders = forcedReaders;
        notify("注意：黑名单人员【%s】的可用读头被强制修改为%d，此用户将无权限开门。",
               {man->name, std::to_string(*written.context.forcedReaders)});
    }
    return written;
}

// Calls itself once, nested, for the card of a fingerprint.
// NOLINTNEXTLINE(misc-no-recursion)
int CDoorQ7::writePower_i(const std::string& board, const host::PowerInfo& right, ICommunicator* comm, int nested) {
    auto holder = holderOfWrite(board, right);
    if (!holder)
        return 0;
    const auto controller = controllerOf(board);
    const MsgPtr request = allocMsg();
    const MutableBytes frame = initWriteRightRequest(request->data, anyTarget);
    const host::ManItem* const man = holder->man ? &*holder->man : nullptr;
    RightRecordContext& context = holder->context;

    if (nested == 0 && man && host::TAV_session::haveRight(man->id, "func", host::rightToWriteFingers) &&
        keepsFingers(controller)) {
        const std::string finger = host::getManFinger(man->id, 0);
        if (finger.size() == fingerTemplateLength && writeFinger_i(board, man->id, finger, comm) != 0) {
            notify("添加控制器指纹数据失败。控制器=%s", {board});
        } else if (finger.size() == fingerTemplateLength) {
            const FingerCard fingerCard = fingerCardOf(*man);
            host::addSystemCardId(fingerCard.card, fingerCard.type, "指纹对应卡", 1, "");
            host::forceIssueCard(fingerCard.card, man->id, man->name, right.startTime, right.endTime, fingerCard.type,
                                 3);
            if (right.card.empty()) {
                context.fingerCard = cardNumberOf(fingerCard.card);
            } else {
                host::PowerInfo companion = right;
                companion.card = fingerCard.card;
                companion.setFullCard(fingerCard.card);
                writePower_i(board, companion, comm, 1);
            }
        }
    }

    putBody(frame, rightRecordOf(right, context).bytes());
    if (isInFullMode(board)) {
        ExchangeMaps maps;
        maps.integers["rightMode"] = context.rightMode;
        maps.blocks["r"] = Bytes{frame}.subspan(ControllerFrame::bodyAt, DeviceRightRecord::size);
        return doExchange(maps, 2, board);
    }
    if (sendAndConfirm(*request, msgTimeout, comm, retryTimes) != 0) {
        const bool queued = enableFailPassive && writeOp_passive(RightOperation::write, board, right, context) == 0;
        notify(queued ? "添加控制器权限失败，卡号=%s，控制器=%s。写入到同步文件。"
                      : "添加控制器权限失败，卡号=%s，控制器=%s。",
               {right.getFullCard(), board});
        return -1;
    }

    if (maintainCardRight.get() != 0) {
        const bool hasTimes = context.rightMode != nameMode;
        markCardRight(right.getFullCard(), host::TQString::GetInt(board), static_cast<std::uint32_t>(right.readerMask),
                      hasTimes ? right.startTime : "", hasTimes ? right.endTime : "", right.timeZones[0],
                      right.remainCount, man ? man->id : 0);
    }
    return keepAheadOfQueuedLines(RightOperation::write, board, right, context);
}

// Calls itself once, nested, for the card of a fingerprint.
// NOLINTNEXTLINE(misc-no-recursion)
int CDoorQ7::deletePower_i(const std::string& board, host::PowerInfo& right, ICommunicator* comm, int nested) {
    const auto controller = controllerOf(board);
    const MsgPtr request = allocMsg();
    const MutableBytes frame = initRightKeyRequest(request->data, anyTarget, ControllerCommand::deleteRight);
    const std::string now = host::TQString::GetTimeString(platform::now());
    const Holder holder = holderOf(right, uploadManDetailRight, now);
    const host::ManItem* const man = holder.man ? &*holder.man : nullptr;

    std::uint32_t number = right.GetIntFullCard();
    if (nested == 0 && man && keepsFingers(controller)) {
        if (const std::string finger = host::getManFinger(man->id, 0); finger.size() == fingerTemplateLength) {
            deleteFinger_i(board, man->id, finger, comm);
            const FingerCard fingerCard = fingerCardOf(*man);
            host::forceIssueCard(fingerCard.card, 0, "", now, now, fingerCard.type, 2);
            if (right.card.empty()) {
                number = cardNumberOf(fingerCard.card);
            } else {
                host::PowerInfo companion = right;
                companion.card = fingerCard.card;
                companion.setFullCard(fingerCard.card);
                deletePower_i(board, companion, comm, 1);
            }
        }
    }

    putBody(frame, deleteRightBody(rightCardWords(right.getFullCard(), number), right.readerMask));
    if (sendAndConfirm(*request, msgTimeout, comm, retryTimes) != 0) {
        const bool queued = enableFailPassive && writeOp_passive(RightOperation::remove, board, right, {}) == 0;
        notify(queued ? "删除控制器权限失败，卡号=%s，控制器=%s。写入到同步文件。"
                      : "删除控制器权限失败，卡号=%s，控制器=%s。",
               {right.getFullCard(), board});
        return -1;
    }

    if (maintainCardRight.get() != 0)
        unmarkCardRight(right.getFullCard(), host::TQString::GetInt(board), right.readerMask);
    return keepAheadOfQueuedLines(RightOperation::remove, board, right, {});
}

int CDoorQ7::readPower(const std::string& board, int index, host::PowerInfo& right, ICommunicator* comm) {
    constexpr int byCard = -1;
    const auto controller = controllerOf(board);
    if (!controller || (index == byCard && right.getFullCard().empty()))
        return -1;

    const MsgPtr request = allocMsg();
    putBody(initRightKeyRequest(request->data, anyTarget, ControllerCommand::readRight),
            readRightBody(index, rightCardWords(right.getFullCard(), right.GetIntFullCard())));
    const MsgPtr answer = sendRequest(*request, nullptr, timeoutTimes(2), comm, 0);
    if (!answer)
        return -1;
    const ControllerFrame frame{answer->bytes()};
    readRightAnswer(frame.body(), index, getRightMode(&*controller), right);
    return frame.result() != 0 ? 0 : -1;
}

int CDoorQ7::clearAll(ControllerCommand command, ICommunicator* comm) {
    const MsgPtr request = allocMsg();
    putBody(initRequestHeader(request->data, anyTarget, command), {});
    return sendAndConfirm(*request, timeoutTimes(6), comm);
}

int CDoorQ7::resetPowers(const std::string& board, ICommunicator* comm) {
    if (const auto result = routeAway(RightOperation::clearAll, board, {}, comm))
        return *result;
    // The writes and deletes that wait as jobs for this controller go first, so that none of them undoes the clear.
    rightJobs.waitUntilIdle(board);
    if (clearAll(ControllerCommand::clearRights, comm) != 0) {
        if (enableFailPassive)
            writeOp_passive(RightOperation::clearAll, board, {}, {});
        return -1;
    }
    if (maintainCardRight.get() != 0)
        unmarkAllCardRights(host::TQString::GetInt(board));
    return keepAheadOfQueuedLines(RightOperation::clearAll, board, {}, {});
}

// No line nor row can stand for this clear: they would clear all rights.
int CDoorQ7::resetFinger(const std::string& board, ICommunicator* comm) {
    if (routeOf(RightOperation::clearAll, controllerOf(board)) != RightRoute::direct) {
        host::TQLogPool::write(host::LogLevel::error, "指纹只能直接清除，现在不能直接发送到控制器=" + board);
        return -1;
    }
    rightJobs.waitUntilIdle(board);
    return clearAll(ControllerCommand::clearFingers, comm);
}

int CDoorQ7::writeFinger_i(const std::string& board, int person, const std::string& finger, ICommunicator* comm) {
    if (!host::TAV_session::haveRight(person, "func", host::rightToWriteFingers) ||
        finger.size() != fingerTemplateLength)
        return -1;
    trace(TraceLevel::detail, platform::formatText("writeFinger_i下发指纹到控制板=%s,manId=%d,fingerInfo长度=%zu",
                                                   board.c_str(), person, finger.size()));
    return sendFinger(ControllerCommand::writeFinger, person, finger, comm);
}

int CDoorQ7::deleteFinger_i(const std::string& /*board*/, int person, const std::string& finger, ICommunicator* comm) {
    return finger.size() == fingerTemplateLength ? sendFinger(ControllerCommand::deleteFinger, person, finger, comm)
                                                 : -1;
}

int CDoorQ7::sendFinger(ControllerCommand command, int person, const std::string& finger, ICommunicator* comm) {
    const auto body = fingerBody(static_cast<std::uint32_t>(host::FingerMan::allocId(person)), finger);
    if (!body)
        return -1;
    const MsgPtr request = allocMsg();
    putBody(initLongRequest(request->data, anyTarget, command), *body);
    return sendAndConfirm(*request, msgTimeout, comm, retryTimes);
}

} // namespace Q7
