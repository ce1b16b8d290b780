#include "hardware_q7/doorservice/services/records/PassRecord.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "host/PersonInfo.h"
#include "host/TQString.h"
#include "platform/Clock.h"
#include "platform/Text.h"

#include <array>

namespace Q7 {
namespace {

// A blank for each byte that would end the field or the line. None of them can be the second byte of a character.
std::string oneLineField(std::string_view text) {
    std::string field{text};
    for (char& c : field) {
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    }
    return field;
}

} // namespace

void setNow(PassRecord& record) {
    const platform::Time time = platform::now();
    const std::tm local = platform::localTime(time);
    record.passTime.year = local.tm_year + 1900;
    record.passTime.month = local.tm_mon + 1;
    record.passTime.day = local.tm_mday;
    record.passTime.hour = local.tm_hour;
    record.passTime.minute = local.tm_min;
    record.passTime.second = local.tm_sec;
    record.timeText = host::TQString::GetTimeString(time, "%Y-%m-%d %H:%M:%S");
    record.timeStamp = host::TQString::GetTimeString(time, "%Y%m%d%H%M%S");
}

// A minus sign is never the second byte of a character, so the search needs no care for them.
int parseSpecialIdText(PassRecord& record, std::string_view text) {
    const std::size_t last = text.rfind('-');
    if (last == std::string_view::npos || last == 0)
        return -1;
    const std::size_t second = text.rfind('-', last - 1);
    if (second == std::string_view::npos)
        return -1;
    const std::string_view partA = text.substr(0, second);
    const std::string_view partB = text.substr(second + 1, last - second - 1);
    const std::string_view partC = text.substr(last + 1);
    constexpr std::size_t dateSize = 8;
    serviceLog("时间 = %s, 信息 = %s, 卡号 = %s, 有效时间 = %s\n", record.timeText.c_str(), std::string{partA}.c_str(),
               std::string{partB}.c_str(), std::string{partC}.c_str());
    record.info = partA;
    record.cardNo = partB;
    record.validFrom = partC.substr(0, dateSize);
    return 0;
}

PassRecord PassRecord::fromPerson(std::string_view text, const host::PERSONINFOA& person) {
    using host::textOf;
    PassRecord record;
    setNow(record);
    record.info = std::string{text} + "-" + std::string{text};
    record.cardNo = textOf(person.idNumber);
    record.name = textOf(person.name);
    record.sex = textOf(person.sex);
    record.nation = textOf(person.nation);
    record.idCardExtra = textOf(person.extra);
    record.birthday = textOf(person.birth); // as the card has it, unlike a controller's record
    record.address = textOf(person.address);
    record.validFrom = textOf(person.validFrom);
    record.validTo = textOf(person.validTo);
    record.issuer = textOf(person.issuer);
    serviceLog("时间 = %s, 信息 = %s, 姓名 = %s, 卡号 = %s\n", record.timeText.c_str(), record.info.c_str(),
               record.name.c_str(), record.cardNo.c_str());
    return record;
}

const char* openKindText(std::string_view code) {
    struct Kind {
        std::string_view code;
        const char* text;
    };
    static constexpr std::array<Kind, 4> kinds{{
        {"0", "设备自动开门"},
        {"1", "服务自动开门"},
        {"2", "手动开门"},
        {"9", "未开门"},
    }};
    const auto* const found = std::ranges::find(kinds, code, &Kind::code);
    return found == kinds.end() ? "服务未开门" : found->text;
}

const char* openKindTextOf(const PassRecord& record) {
    return openKindText(record.openKind);
}

int readerDirection(const PassRecord& record, std::string_view keyIn, std::string_view keyOut) {
    if (!record.device.direction.empty())
        return host::TQString::GetInt(record.device.direction);
    int direction = 0;
    if (platform::containsText(record.info, keyIn))
        direction = 1;
    if (platform::containsText(record.info, keyOut))
        direction = 2;
    return direction;
}

const char* directionText(const PassRecord& record, std::string_view keyIn, std::string_view keyOut) {
    switch (readerDirection(record, keyIn, keyOut)) {
    case 1:
        return "进";
    case 2:
        return "出";
    default:
        return "未知";
    }
}

std::string PassRecord::toLine() const {
    const std::array<const std::string*, 20> fields{
        &timeText,
        &name,
        &sex,
        &nation,
        &birthday,
        &address,
        &cardNo,
        &issuer,
        &validFrom,
        &validTo,
        &info,
        &verdictText,
        &openKind,
        &device.resultCode,
        &device.direction,
        &device.reader,
        &device.door,
        &device.listField15,
        &device.listField9,
        &device.cardNoExt,
    };
    std::string line;
    for (const std::string* field : fields) {
        line += oneLineField(*field);
        line += '\t';
    }
    line += '\n';
    return line;
}

} // namespace Q7
