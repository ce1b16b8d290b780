#include "hardware_q7/doorservice/services/verification/ConditionChecks.h"

#include "hardware_q7/doorservice/services/verification/FirstRow.h"
#include "hardware_q7/doorservice/utility/DbSetting.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/IdNumber.h"
#include "host/TQString.h"
#include "platform/Clock.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Q7 {
namespace {

using platform::odbc::Statement;
using platform::odbc::Value;

const ReadOnce<int> idEffect1{IniFile::service, "common", "id-effect1", 0};
const ReadOnce<int> idExpire1{IniFile::service, "common", "id-expire1", 86400};
const ReadOnce<int> idEffect2{IniFile::service, "common", "id-effect2", 0};
const ReadOnce<int> idExpire2{IniFile::service, "common", "id-expire2", 86400};

constexpr std::int64_t secondsOfDay = 86400;
constexpr std::int64_t chinaOffset =
    std::int64_t{8} * 3600; // the windows are the site's hours, wherever the computer stands

constexpr std::string_view peopleInside = "0";
constexpr std::string_view letInByHand = "2";

// The operator's queries, read at their first use and kept for the process. An empty one is not sent.
const std::string& totalTimesQuery() {
    static const std::string sql = getDbString("checktotaltimes", appId);
    return sql;
}
const std::string& remainTimesQuery() {
    static const std::string sql = getDbString("checkremaintimes", appId);
    return sql;
}
const std::string& cardTimesQuery() {
    static const std::string sql = getDbString("checktimes", appId);
    return sql;
}
const std::string& manualInQuery() {
    static const std::string sql = getDbString("manual-in-auto-out", appId);
    return sql;
}

// With the values as they are.
template <class Read>
void readFirstRowWith(const std::string& sql, const std::vector<Value>& values, Read read) {
    readFirstRow(
        sql, [&](const Statement& /*statement*/) { return values; }, read);
}

// The first column of the query's first row; 0 without a row.
std::int64_t countOf(const std::string& sql, const std::vector<Value>& values) {
    std::int64_t count = 0;
    readFirstRowWith(sql, values, [&](Statement& row) { count = row.integer(0).value_or(0); });
    return count;
}

// Where a count of `span` seconds begins; a span of 0 counts from midnight.
std::string windowStart(int span) {
    const platform::Time now = platform::now();
    if (span == 0)
        return host::TQString::GetTimeString(now, "%Y-%m-%d 00:00:00");
    return host::TQString::GetTimeString(now - std::chrono::seconds{span});
}

// A window whose start lies after its end runs across midnight; one that starts where it ends is the whole day.
bool windowHolds(std::int64_t effect, std::int64_t expire, std::int64_t second) {
    if (effect <= second && second <= expire)
        return true;
    return effect >= expire && (second >= effect || second <= expire);
}

bool totalReached(std::string_view kind, int span, int totalLimit) {
    const std::string& sql = totalTimesQuery();
    if (sql.empty() || totalLimit == 0 || kind == peopleInside)
        return false;
    return countOf(sql, {windowStart(span), std::string{kind}}) >= totalLimit;
}

// The figure is three times the first column less twice the second.
bool insideReached(std::string_view kind, int span, int totalLimit) {
    const std::string& sql = remainTimesQuery();
    if (sql.empty() || totalLimit == 0 || kind != peopleInside)
        return false;
    std::int64_t first = 0;
    std::int64_t second = 0;
    readFirstRowWith(sql, {windowStart(span), std::string{kind}}, [&](Statement& row) {
        first = row.integer(0).value_or(0);
        second = row.integer(1).value_or(0);
    });
    const std::int64_t inside = 3 * first - 2 * second;
    serviceDebugLog("DEBUG：在内人数%lld，要求限制在%d内\n", static_cast<long long>(inside), totalLimit);
    return inside >= totalLimit;
}

bool cardCountReached(std::string_view kind, const PassRecord& record, int span, int countLimit) {
    const std::string& sql = cardTimesQuery();
    if (sql.empty() || countLimit == 0)
        return false;
    return countOf(sql, {record.cardNo, windowStart(span), std::string{kind}}) >= countLimit;
}

} // namespace

bool checkIdCardTimeWindow(const PassRecord& record) {
    if (record.cardNo.size() != idNumberSize)
        return true;
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::seconds>(platform::now().time_since_epoch());
    const std::int64_t second = ((sinceEpoch.count() + chinaOffset) % secondsOfDay + secondsOfDay) % secondsOfDay;
    return windowHolds(idEffect1.get(), idExpire1.get(), second) ||
           windowHolds(idEffect2.get(), idExpire2.get(), second);
}

bool checkTimesLimit(std::string_view kind, const PassRecord& record, int span, int countLimit, int totalLimit) {
    if (totalReached(kind, span, totalLimit) || insideReached(kind, span, totalLimit))
        return false;
    return !cardCountReached(kind, record, span, countLimit);
}

bool checkManualInAutoOut(const PassRecord& record) {
    const std::string& sql = manualInQuery();
    if (sql.empty())
        return true;
    std::string openKind;
    readFirstRowWith(sql, {record.cardNo}, [&](Statement& row) { openKind = row.text(0).value_or(""); });
    return openKind == letInByHand;
}

} // namespace Q7
