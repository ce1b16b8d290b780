#include "hardware_q7/doorservice/services/exchange/UpdownExchange.h"
#include "hardware_q7/doorservice/services/exchange/UpdownServer.h"
#include "hardware_q7/doorservice/services/exchange/UpdownTexts.h"
#include "hardware_q7/doorservice/services/exchange/UploadTime.h"
#include "hardware_q7/doorservice/services/records/RecordOutput.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "host/TQString.h"
#include "platform/Clock.h"

#include <algorithm>
#include <iterator>
#include <span>

namespace Q7 {
namespace {

constexpr Setting<std::string> lastUploadTime{IniFile::local, "updown", "last-upload-log", ""};
constexpr Setting<int> batchSize{IniFile::local, "db", "upload-per-count", 20};
constexpr Setting<std::string> loadStatement{IniFile::local, "db", "loadstr", ""};

// Line breaks and the bytes that an ini reader takes for more than a value.
bool fitsIniValue(std::string_view text) {
    return std::ranges::none_of(text, [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '=' || c == ';' || c == '[' || c == ']';
    });
}

// Records that are still to reach the database may be older than those that the query finds, and the last upload's
// time would pass them by for good: those waiting in the unsent folder, and, since with more than one storing
// thread a newer batch can be committed before an older one, any batch that was on its way to the database while
// the query ran. A batch handed over after the query holds records that came later than all that the query found.
bool mayPassQueried(const RecordOutput::StoreCounts& beforeQuery) {
    if (recordsAwaitResending()) {
        serviceLog("有记录等待重新存入数据库，本次不上传记录\n");
        return false;
    }
    if (beforeQuery.ended != beforeQuery.started || recordOutput().storeCounts().started != beforeQuery.started) {
        serviceLog("有记录正在存入数据库，本次不上传记录\n");
        return false;
    }
    return true;
}

enum class BatchFate { accepted, noAnswer, malformed, refused };

BatchFate sendBatch(const UpdownConnection& connection, std::size_t loadedCount, std::span<const PassRecord> batch) {
    const std::optional<UpdownAnswer> answer = updownExchange(uploadRequest(loadedCount, batch), connection);
    // Without its closing tag an answer counts only once its error code has come whole.
    if (!answer || (!answer->isWhole && !holdsElement(answer->text, "ERRORCODE"))) {
        serviceLog("上传记录失败，没有返回数据\n");
        return BatchFate::noAnswer;
    }
    if (!holdsMarker(answer->text, "UploadPassRecordResponse")) {
        serviceLog("message format error\n");
        return BatchFate::malformed;
    }
    const AnswerHead head = readAnswerHead(answer->text);
    if (head.errorCode != 0) {
        serviceLog("上传记录失败，信息=%s\n", head.errorMessage.c_str());
        return BatchFate::refused;
    }
    return BatchFate::accepted;
}

} // namespace

UploadTimes::UploadTimes(const RecordBatch& records, std::string previous)
    : records{records}, oldestFrom(records.size()), newest{std::move(previous)} {
    for (std::size_t at = records.size(); at-- > 0;) {
        const std::string_view time = records[at].timeText;
        oldestFrom[at] = at + 1 == records.size() ? time : std::min(time, oldestFrom[at + 1]);
    }
}

const std::string& UploadTimes::accept(std::size_t count) {
    const std::size_t end = acceptedCount + std::min(count, records.size() - acceptedCount);
    for (; acceptedCount < end; ++acceptedCount) {
        const std::string& time = records[acceptedCount].timeText;
        if (time > newest && fitsIniValue(time))
            acceptedTimes.insert(time);
    }
    // The newest accepted time before the oldest pending one, or any accepted one once none is pending.
    auto below = end == records.size() ? acceptedTimes.end() : acceptedTimes.lower_bound(oldestFrom[end]);
    if (below != acceptedTimes.begin() && *std::prev(below) > newest)
        newest = *std::prev(below);
    return newest;
}

int uploadPassRecord() {
    if (updownEnabled.get() == 0)
        return 0;
    serviceLog("向服务器上传记录\n");
    const RecordOutput::StoreCounts beforeQuery = recordOutput().storeCounts();
    if (!mayPassQueried(beforeQuery))
        return 0;

    const std::string previous = lastUploadTime.get();
    const std::size_t perBatch = static_cast<std::size_t>(std::max(batchSize.get(), 1));
    RecordBatch records;
    loadPassRecords(records, previous, host::TQString::GetTimeString(platform::now()), "", "", loadStatement.get());
    if (!mayPassQueried(beforeQuery) || exchangeMustEnd())
        return 0;

    const std::optional<UpdownConnection> connection = connectToServer();
    if (!connection)
        return -1;
    if (!pauseBeforeRequest())
        return 0;

    UploadTimes times{records, previous};
    std::string written = previous;
    for (std::size_t start = 0; start < records.size() && !exchangeMustEnd(); start += perBatch) {
        const std::size_t count = std::min(perBatch, records.size() - start);
        const BatchFate fate = sendBatch(*connection, records.size(), std::span{records}.subspan(start, count));
        if (fate == BatchFate::malformed)
            return -1;
        if (fate != BatchFate::accepted)
            return 0;
        const std::string& accepted = times.accept(count);
        if (accepted == written)
            continue;
        if (recordsAwaitResending()) {
            serviceLog("有记录等待重新存入数据库，本次不再上传记录\n");
            return 0;
        }
        if (!lastUploadTime.set(accepted)) {
            serviceLog("写入上传记录时间失败\n");
            return 0;
        }
        written = accepted;
    }
    return 0;
}

} // namespace Q7
