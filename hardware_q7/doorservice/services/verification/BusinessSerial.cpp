#include "hardware_q7/doorservice/services/verification/BusinessSerial.h"

#include "hardware_q7/doorservice/services/verification/FirstRow.h"
#include "hardware_q7/doorservice/services/verification/UsedSerials.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"

#include <vector>

namespace Q7 {
namespace {

// Read at every query, so that an edit counts from the next swipe.
constexpr Setting<std::string> serialQuery{IniFile::local, "app1", "sql", ""};

} // namespace

// Every input of the query takes the number.
std::string queryBusinessSerial(std::string_view number) {
    std::string serial;
    readFirstRow(
        serialQuery.get(),
        [&](const platform::odbc::Statement& query) {
            return std::vector<platform::odbc::Value>(query.variableCount(), std::string{number});
        },
        [&](platform::odbc::Statement& row) { serial = row.text(0).value_or(""); });
    return serial;
}

int checkApp1Serial(const PassRecord& record) {
    const std::string serial = queryBusinessSerial(record.cardNo);
    if (serial.empty()) {
        serviceDebugLog("DEBUG：根据卡号取业务流水失败\n");
        return 1;
    }
    switch (usedSerials().use(serial)) {
    case UsedSerials::Outcome::accepted:
        return 0;
    case UsedSerials::Outcome::used:
        serviceDebugLog("DEBUG：当前流水已经使用，应用验证失败\n");
        return 1;
    case UsedSerials::Outcome::unreadable:
        serviceLog("错误：读已使用流水文件失败\n");
        return 1;
    case UsedSerials::Outcome::unwritable:
        serviceDebugLog("DEBUG：写已使用流水文件失败\n");
        return 1;
    }
    return 1;
}

} // namespace Q7
