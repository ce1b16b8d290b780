#include "hardware_q7/ReportHooks.h"

#include "hardware_q7/DriverTrace.h"
#include "hardware_q7/HookSettings.h"
#include "hardware_q7/SwipeText.h"
#include "hardware_q7/protocol/CodeTables.h"
#include "hardware_q7/protocol/IdCardBlock.h"
#include "hardware_q7/protocol/IdNumber.h"
#include "hardware_q7/protocol/PhotoFile.h"
#include "hardware_q7/protocol/ReportHeader.h"
#include "host/CardId.h"
#include "host/EventManager.h"
#include "host/FileCopy.h"
#include "host/HostDatabase.h"
#include "host/HostEvents.h"
#include "host/IdCardFunctions.h"
#include "host/Log.h"
#include "host/TQString.h"
#include "host/Translation.h"
#include "platform/File.h"
#include "platform/Path.h"

namespace Q7 {
namespace {

using host::CEventManager;

// What one package gave the message hook.
struct Reading {
    SwipeFields fields;
    host::PersonList person;
    std::string device;
    std::string photoPath; // empty when there is no photo
    std::string payload;   // of a report
    bool isSignal = false;

    const std::string& number() const { return fields[SwipeFields::number]; }
};

std::string reportPayload(Bytes message) {
    const ReportHeader header{message};
    return header.isThere() ? header.payloadText() : std::string{};
}

void takeIdNumber(Reading& reading, const BlockNumber& block) {
    reading.fields[SwipeFields::number] = block.idNumber;
    reading.person[0] = block.name;
    reading.person[1] = sexOfIdNumber(block.idNumber);
    reading.person[3] = birthDateOfIdNumber(block.idNumber);
    reading.person[4] = block.idNumber;
    reading.person[9] = block.remark;
    reading.person[12] = block.serialKey;
}

Reading readSwipe(Bytes message) {
    constexpr std::size_t blockSize = 32;
    constexpr std::size_t blockModeSize = 8;
    Reading reading;
    reading.fields = readSwipeText(platform::upToZero(asText(message)));
    if (hookSettings().multiBlockId != 0) {
        if (const auto block = splitBlockNumber(reading.number()))
            takeIdNumber(reading, *block);
    }
    std::string& number = reading.fields[SwipeFields::number];
    if (icBlockMode() == 1 && number.size() == blockSize)
        number.resize(blockModeSize);
    reading.device = reading.fields[SwipeFields::device];
    return reading;
}

// A request that came as HTTP is never an ID card, however long.
bool isIdCardBlock(Bytes message, bool isHttp) {
    return !isHttp && message.size() >= IdCardBlock::cardSize;
}

// Nothing when the host's parser refuses the block.
std::optional<Reading> readIdCardBlock(Bytes message) {
    host::PERSONINFOA card{};
    std::string extension;
    if (host::parseInfo(card, message, extension) != 0)
        return std::nullopt;
    Reading reading;
    const std::string idNumber = host::textOf(card.idNumber);
    reading.fields[SwipeFields::number] = idNumber;
    takeSwipeFields(reading.fields, extension);
    reading.person = {host::textOf(card.name),
                      host::textOf(card.sex),
                      host::textOf(card.nation),
                      host::birthDateOf(card),
                      idNumber,
                      host::textOf(card.address),
                      host::textOf(card.issuer),
                      host::textOf(card.validFrom),
                      host::textOf(card.validTo)};
    // The number comes from the network, and only a plain name may become part of a file name.
    reading.photoPath = photoFileOf(idNumber);
    reading.device = reading.fields[SwipeFields::device];
    return reading;
}

Reading readReport(int kind, Bytes message) {
    constexpr std::size_t numberField = 0;
    constexpr std::size_t deviceField = 1;
    Reading reading;
    reading.payload = reportPayload(message);
    if (kind == static_cast<int>(ReportKind::signalChange)) {
        const auto fields = platform::split(reading.payload, "|");
        reading.fields[SwipeFields::number] = fields[numberField];
        reading.device = fields.size() > deviceField ? std::string{fields[deviceField]} : std::string{};
    }
    return reading;
}

bool isReportKind(int kind) {
    return kind == static_cast<int>(ReportKind::connectionCheck) ||
           kind == static_cast<int>(ReportKind::deviceMessage) || kind == static_cast<int>(ReportKind::signalChange);
}

// A plain decimal number never holds ";", so such a number marks a signal text. Only a report brings the text to
// read; a swipe that holds one raises nothing.
bool isSignalText(int kind, const Reading& reading) {
    return kind == static_cast<int>(ReportKind::signalChange) || reading.number().find(';') != std::string::npos;
}

void traceIgnored(int kind) {
    const char* const format = kind == static_cast<int>(ReportKind::connectionCheck)
                                   ? "Q7::RptMsgHandler_SyncMsgHandler ignore connection check msg, cmd=%d"
                                   : "Q7::RptMsgHandler_SyncMsgHandler ignore msg, cmd=%d";
    trace(TraceLevel::detail, platform::formatText(format, kind));
}

void notifyCardNumber(const Reading& reading) {
    constexpr std::uint32_t low24Bits = 0xFFFFFF;
    const std::uint32_t number = host::TQString::GetUnsignedInt(reading.number()) & low24Bits;
    const int direction = host::TQString::GetInt(reading.fields[SwipeFields::direction]);
    const auto data = static_cast<std::intptr_t>(direction) * 256 + 1;
    CEventManager::Instance()->notify(host::cardNumberEvent, number,
                                      reinterpret_cast<void*>(data)); // NOLINT(performance-no-int-to-ptr)
}

void saveIdCardHolder(const Reading& reading) {
    host::save2ndMan(hookSettings().directSave, directSaveOrgName(), reading.photoPath, reading.person);
}

void notifyIdNumber(Reading& reading) {
    const std::string& idNumber = reading.person[4];
    if (!reading.photoPath.empty() && platform::fileExists(reading.photoPath)) // a path only for a plain number
        host::kspCopyFile(reading.photoPath, "img\\P" + idNumber + ".bmp", true);
    reading.person[11] = reading.fields[SwipeFields::direction];
    trace(TraceLevel::detail, "收到身份证同步上报，号码=" + reading.number());
    std::int64_t zero = 0;
    CEventManager::Instance()->notify(host::idNumberEvent, reinterpret_cast<std::intptr_t>(&zero), &reading.person);
}

host::CardScanInfoEx scanInfo(const Reading& reading, std::string_view peerText, bool isUdp) {
    const SwipeFields& fields = reading.fields;
    host::CardScanInfoEx info;
    info.bizId = host::getThreadBizId();
    info.readerIndex = host::TQString::GetInt(fields[SwipeFields::reader]) - 1;
    info.doorIndex = host::TQString::GetInt(fields[SwipeFields::door]) - 1;
    info.direction = host::TQString::GetInt(fields[SwipeFields::direction]);
    info.card = host::ConvertCardId(reading.number(), 0, 0);
    if (info.card.empty())
        info.card = reading.number();
    info.success = fields[SwipeFields::result] == "0";
    info.resultText = resultText(host::TQString::GetInt(fields[SwipeFields::result]));
    info.application = fields[SwipeFields::application];
    info.logTime = fields[SwipeFields::logTime];
    info.description = platform::fillTemplate(host::translateCode("结果=%s,设备=%s(%s),应用=%s,来源=%s"),
                                              {info.resultText, fields.shownDevice(), fields[SwipeFields::device],
                                               fields[SwipeFields::application], std::string{peerText}});
    info.deviceId = host::TQString::GetInt(fields[SwipeFields::device]);
    info.cardKind = 0;
    info.sourceKind = 2;
    info.peer = peerText;
    info.device = fields.shownDevice();
    info.transport = isUdp ? "udp" : "tcp";
    return info;
}

void notifyCardScan(Reading& reading, std::string_view peerText, bool isUdp) {
    host::CardScanInfoEx info = scanInfo(reading, peerText, isUdp);
    trace(TraceLevel::detail, "收到刷卡同步上报，设备=" + reading.fields[SwipeFields::device] +
                                  "，号码=" + reading.number() + "，格式化后=" + info.card);
    CEventManager::Instance()->notify(host::cardScanEvent, reinterpret_cast<std::intptr_t>(&info), &reading.person);
}

void handleReading(int kind, Reading& reading, std::string_view peerText, bool isUdp) {
    bool isCardRead = false;
    if (isSignalText(kind, reading)) {
        const SignalText signal = readSignalText(reading.payload);
        if (!signal.second.empty())
            handleSignalReport(signal.device, signal.newBits, signal.oldBits, signal.info);
    } else if (reading.number().empty()) {
        traceIgnored(kind);
    } else {
        isCardRead = true;
        handleSignalReport(reading.device, 0, 0, {});
        notifyCardNumber(reading);
    }

    const bool isIdNumber = reading.number().size() == idNumberSize;
    if (hookSettings().directSave != 0 && isIdNumber)
        saveIdCardHolder(reading);
    if (notifyIdNumberRead() != 0 && isIdNumber)
        notifyIdNumber(reading);
    if (isCardRead && hookSettings().notifyCardRead != 0)
        notifyCardScan(reading, peerText, isUdp);
}

} // namespace

int askHostVerification(const ACE_INET_Addr& peer, Bytes report, bool /*isHttp*/) {
    host::setThreadBizId(host::allocBizId());
    host::RecordOffer offer{report, {{"success", "0"}}};
    CEventManager::Instance()->notify(host::recordOfferEvent, reinterpret_cast<std::intptr_t>(&peer), &offer);
    return host::TQString::GetBool(offer.attributes["success"]) ? 0 : -1;
}

int RptMsgHandler_SyncMsgHandler(int kind, Bytes message, std::string_view peerText, bool isUdp, bool isHttp) {
    if (hookSettings().appSyncMsgHandler == 0)
        return 0;
    host::setThreadBizId(host::allocBizId());
    std::optional<Reading> reading;
    if (isIdCardBlock(message, isHttp))
        reading = readIdCardBlock(message);
    else
        reading = isReportKind(kind) ? readReport(kind, message) : readSwipe(message);
    if (reading)
        handleReading(kind, *reading, peerText, isUdp);
    return 0;
}

} // namespace Q7
