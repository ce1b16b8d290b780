#include "hardware_q7/doorservice/idcard/IdCardReport.h"
#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"
#include "hardware_q7/doorservice/services/records/PassRecord.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/CodeTables.h"
#include "hardware_q7/protocol/IdCardBlock.h"
#include "hardware_q7/protocol/IdNumber.h"
#include "host/TQString.h"
#include "platform/Text.h"

namespace Q7 {
namespace {

const ReadOnce<int> specialId{IniFile::service, "common", "special-id", 0};
const ReadOnce<int> multiBlockId{IniFile::service, "q7", "is-multi-block-id", 1};
const ReadOnce<int> birthdayAsOrg{IniFile::local, "common", "birthday-as-org", 0};

// A message of at least a whole card is an ID-card block; one this long is refused unless a web request made it.
constexpr std::size_t longestMessage = 2000;

// A card number this long is taken for rubbish, unless it is a list of numbers.
constexpr std::size_t cardNoLimit = 300;

constexpr std::size_t bareCardSize = 10;

// The "|" fields of a text, by position.
enum Field : std::size_t {
    cardField = 0,
    deviceIdField = 2,
    resultField = 3,
    logTimeField = 4,
    readerField = 5,
    doorField = 6,
    directionField = 7,
    deviceNameField = 8,
    recordTypeField = 9,
    eventTypeField = 10,
    cardNoExtField = 11,
    ackNoField = 15,
    fieldCount = 20,
};

std::vector<std::string> fieldsOf(const std::vector<std::string_view>& pieces) {
    std::vector<std::string> fields{pieces.begin(), pieces.end()};
    fields.resize(fieldCount);
    return fields;
}

void setIfGiven(std::string& target, const std::string& value) {
    if (!value.empty())
        target = value;
}

// Fields 2 to 10 and 15, as both the text and the ID-card forms carry them.
void fillDevice(PassRecord& record, const std::vector<std::string>& fields, std::string_view peerText) {
    DeviceBlock& device = record.device;
    device.deviceId = fields[deviceIdField];
    device.deviceName = fields[deviceIdField];
    setIfGiven(device.deviceName, fields[deviceNameField]);
    device.resultCode = fields[resultField];
    device.logTime = fields[logTimeField];
    device.reader = fields[readerField];
    device.door = fields[doorField];
    device.direction = fields[directionField];
    record.info = device.deviceName + "-" + std::string{peerText};
    if (device.resultCode == "0")
        record.openKind = "0";
    setIfGiven(device.recordType, fields[recordTypeField]);
    setIfGiven(device.eventType, fields[eventTypeField]);
    if (!fields[ackNoField].empty())
        record.ackNo = host::TQString::GetUnsignedInt(fields[ackNoField]);
}

// Some readers send "a-b-c-idNumber-name" or "serial-name-idNumber-remark-..." in place of the card number.
void splitMultiBlockId(PassRecord& record) {
    const auto block = splitBlockNumber(record.cardNo, {.needsName = false, .remarkJoinsFifthPart = true});
    if (!block)
        return;
    record.name = block->name;
    record.remark = block->remark;
    if (!block->serialKey.empty())
        record.device.cardNoExt = block->serialKey;
    record.cardNo = block->idNumber;
    record.sex = sexOfIdNumber(block->idNumber, NonDigitSex::byOddByte);
    record.birthday = birthDateOfIdNumber(block->idNumber);
}

bool isValidCardNo(const std::string& cardNo) {
    if (cardNo.find(';') != std::string::npos)
        return true;
    if (cardNo.empty())
        return false;
    if (cardNo.size() < cardNoLimit)
        return true;
    serviceLog("ERROR=>上报数据内容长度大于配置值，配置=%d，实际=%d\n", static_cast<int>(cardNoLimit),
               static_cast<int>(cardNo.size()));
    return false;
}

void parseText(PassRecord& record, std::string_view text, std::string_view peerText) {
    const std::vector<std::string_view> pieces = platform::split(text, "|");
    if (pieces.size() == 1) {
        record.cardNo = text.substr(0, bareCardSize);
        fillFromWhiteList(record.cardNo, record);
        record.info = text.substr(std::min(text.size(), bareCardSize));
    } else {
        const std::vector<std::string> fields = fieldsOf(pieces);
        record.cardNo = fields[cardField];
        fillFromWhiteList(record.cardNo, record);
        if (multiBlockId.get() != 0)
            splitMultiBlockId(record);
        fillDevice(record, fields, peerText);
    }
    record.valid = isValidCardNo(record.cardNo);
}

void parseIdCardBlock(PassRecord& record, Bytes block, std::string_view peerText) {
    host::PERSONINFOA person{};
    std::string reportText;
    if (handleIdCardReport(block, person, &reportText) != 0)
        return;
    const std::vector<std::string_view> pieces = platform::split(reportText, "|");
    if (pieces.size() == 1) {
        record.info = reportText + "-" + std::string{peerText};
    } else {
        constexpr std::string_view noExtension = "0000000000000000";
        const std::vector<std::string> fields = fieldsOf(pieces);
        fillDevice(record, fields, peerText);
        if (fields[cardNoExtField] != noExtension)
            setIfGiven(record.device.cardNoExt, fields[cardNoExtField]);
    }
    record.cardNo = host::textOf(person.idNumber);
    record.name = host::textOf(person.name);
    record.sex = host::textOf(person.sex);
    record.nation = host::textOf(person.nation);
    record.idCardExtra = host::textOf(person.extra);
    record.birthday = host::birthDateOf(person);
    record.address = host::textOf(person.address);
    record.validFrom = host::textOf(person.validFrom);
    record.validTo = host::textOf(person.validTo);
    record.issuer = host::textOf(person.issuer);
    record.valid = true;
}

void logParsed(const PassRecord& record, std::size_t length) {
    const DeviceBlock& device = record.device;
    const std::string cardNoExt = device.cardNoExt.empty() ? "" : "(" + device.cardNoExt + ")";
    serviceLog("消息解析结果：时间=%s,信息=%s,姓名=%s,卡号=%s%s,设备名=%s(%s),门=%s,读头=%s,方向=%s(%s),日志时间=%s,"
               "控制器结果=%s(%s),消息类型=%s,消息子类型=%s,size=%d,valid=%d\n",
               record.timeText.c_str(), record.info.c_str(), record.name.c_str(), record.cardNo.c_str(),
               cardNoExt.c_str(), device.deviceName.c_str(), device.deviceId.c_str(), device.door.c_str(),
               device.reader.c_str(), directionText(record, "进", "出"), device.direction.c_str(),
               device.logTime.c_str(), resultText(host::TQString::GetInt(device.resultCode)), device.resultCode.c_str(),
               recordTypeText(host::TQString::GetInt(device.recordType)),
               eventTypeText(host::TQString::GetInt(device.eventType)), static_cast<int>(length), record.valid ? 1 : 0);
}

} // namespace

void fillFromWhiteList(std::string_view key, PassRecord& record) {
    const std::vector<std::string> entry = whiteListEntry(key).value_or(std::vector<std::string>(listFieldCount));
    const auto field = [&entry](ListField which) { return entry[static_cast<std::size_t>(which)]; };
    record.name = field(ListField::name);
    record.sex = field(ListField::sex);
    record.nation = field(ListField::nation);
    if (key.empty())
        record.cardNo = field(ListField::idNumber);
    record.address = field(ListField::address);
    if (birthdayAsOrg.get() == 0) {
        record.birthday = field(ListField::birthday);
        return;
    }
    record.birthday = field(ListField::orgLevel1);
    for (std::size_t level = 1; level <= 3; ++level) {
        const std::string& part = entry[static_cast<std::size_t>(ListField::orgLevel1) + level];
        if (!part.empty())
            record.birthday += "/" + part;
    }
}

PassRecord PassRecord::fromReport(std::string_view peerText, Bytes message, bool isHttp) {
    PassRecord record;
    record.valid = false;
    setNow(record);
    const std::string_view text = platform::upToZero(asText(message));
    const std::size_t length = message.size();

    if (specialId.get() != 0) {
        record.valid = parseSpecialIdText(record, text) == 0;
        return record;
    }
    if (!isHttp && length >= longestMessage) {
        serviceLog("非法数据被忽略：配置限制=%d，长度=%d，数据=%s", static_cast<int>(longestMessage),
                   static_cast<int>(length), host::TQString::BinaryToHex(message).c_str());
    } else if (!isHttp && length >= IdCardBlock::cardSize) {
        parseIdCardBlock(record, message, peerText);
    } else {
        parseText(record, text, peerText);
    }
    logParsed(record, length);
    return record;
}

} // namespace Q7
