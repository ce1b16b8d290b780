#include "hardware_q7/doorservice/services/records/UnsentRecords.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <algorithm>
#include <filesystem>

namespace Q7 {
namespace {

constexpr std::string_view firstLine = "q7-records 1\n";
constexpr std::string_view unsentPrefix = "unsent-";
constexpr std::string_view unsentSuffix = ".txt";
constexpr std::string_view badSuffix = ".bad";
constexpr std::size_t numberDigits = 8;
constexpr std::size_t fieldCount = 39;

// Calls `use` with each text of the record, in the order of the file.
template <class Record, class Use>
void forEachText(Record& record, Use use) {
    for (auto* text : {&record.timeText, &record.timeStamp, &record.info, &record.cardNo, &record.validFrom,
                       &record.name, &record.sex, &record.nation, &record.birthday, &record.address, &record.validTo,
                       &record.issuer, &record.idCardExtra, &record.verdictText, &record.openKind, &record.remark})
        use(*text);
    auto& device = record.device;
    for (auto* text : {&device.deviceId, &device.resultCode, &device.logTime, &device.reader, &device.door,
                       &device.direction, &device.deviceName, &device.recordType, &device.eventType,
                       &device.listField15, &device.listField9, &device.cardNoExt, &device.listField1})
        use(*text);
}

template <class Record, class Use>
void forEachNumber(Record& record, Use use) {
    auto& time = record.passTime;
    for (auto* number :
         {&time.year, &time.month, &time.day, &time.hour, &time.minute, &time.second, &time.fraction, &time.precision})
        use(*number);
}

// Control bytes, and the "%" that escapes them, become "%XX".
std::string escaped(std::string_view text) {
    return platform::percentEscaped(text, [](unsigned char byte) { return byte >= 0x20 && byte != '%'; });
}

std::string encodeRecord(const PassRecord& record) {
    std::string line = record.valid ? "1\t" : "0\t";
    forEachNumber(record, [&](std::int32_t number) { line += std::to_string(number) + "\t"; });
    forEachText(record, [&](const std::string& text) { line += escaped(text) + "\t"; });
    line += std::to_string(record.ackNo) + "\t\n";
    return line;
}

std::optional<std::int64_t> numberOf(std::string_view text) {
    const bool negative = text.starts_with('-');
    const auto value = platform::parseUnsigned(negative ? text.substr(1) : text);
    if (!value)
        return std::nullopt;
    return negative ? -static_cast<std::int64_t>(*value) : static_cast<std::int64_t>(*value);
}

std::optional<PassRecord> decodeRecord(std::string_view line) {
    std::vector<std::string_view> fields = platform::split(line, "\t");
    if (fields.size() != fieldCount + 1 || !fields.back().empty())
        return std::nullopt;
    PassRecord record;
    std::size_t next = 0;
    bool isWhole = fields[next] == "0" || fields[next] == "1";
    record.valid = fields[next++] == "1";
    forEachNumber(record, [&](std::int32_t& number) {
        const auto value = numberOf(fields[next++]);
        isWhole = isWhole && value;
        number = static_cast<std::int32_t>(value.value_or(0));
    });
    forEachText(record, [&](std::string& text) {
        const auto value = platform::percentUnescaped(fields[next++]);
        isWhole = isWhole && value;
        text = value.value_or("");
    });
    const auto ackNo = platform::parseUnsigned(fields[next]);
    if (!isWhole || !ackNo)
        return std::nullopt;
    record.ackNo = *ackNo;
    return record;
}

std::optional<int> unsentNumber(std::string_view name) {
    if (name.size() != unsentPrefix.size() + numberDigits + unsentSuffix.size() || !name.starts_with(unsentPrefix) ||
        !name.ends_with(unsentSuffix))
        return std::nullopt;
    const auto number = platform::parseUnsigned(name.substr(unsentPrefix.size(), numberDigits));
    return number ? std::optional<int>{static_cast<int>(*number)} : std::nullopt;
}

// The unsent files of the folder by number, and the highest number of an unsent or a bad file; 0 for none.
struct Listing {
    std::vector<std::pair<int, std::string>> unsent;
    int lastNumber = 0;
};

Listing listUnsent(const std::string& folder) {
    Listing found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator{platform::nativePath(folder), error}) {
        const std::string name = entry.path().filename().string();
        const bool isBad = name.ends_with(badSuffix);
        const auto number =
            unsentNumber(isBad ? std::string_view{name}.substr(0, name.size() - badSuffix.size()) : name);
        if (!number)
            continue;
        found.lastNumber = std::max(found.lastNumber, *number);
        if (!isBad)
            found.unsent.emplace_back(*number, (folder + "\\").append(name));
    }
    std::ranges::sort(found.unsent);
    return found;
}

} // namespace

std::string encodeRecords(const RecordBatch& records) {
    std::string text{firstLine};
    for (const PassRecord& record : records)
        text += encodeRecord(record);
    return text;
}

std::optional<RecordBatch> decodeRecords(std::string_view text) {
    if (!text.starts_with(firstLine))
        return std::nullopt;
    text.remove_prefix(firstLine.size());
    RecordBatch records;
    if (text.empty())
        return records;
    if (!text.ends_with('\n'))
        return std::nullopt;
    text.remove_suffix(1);
    for (const std::string_view line : platform::split(text, "\n")) {
        auto record = decodeRecord(line);
        if (!record)
            return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}

RecordBatch decodeRecordLines(std::string_view text) {
    RecordBatch records;
    for (const std::string_view line : platform::split(text, "\n")) {
        if (auto record = decodeRecord(line))
            records.push_back(std::move(*record));
    }
    return records;
}

bool UnsentFolder::keep(const RecordBatch& batch) {
    const std::lock_guard guard{lock};
    if (lastNumber < 0) {
        platform::createFolders(folder);
        lastNumber = listUnsent(folder).lastNumber;
    }
    const std::string name = nameOf(++lastNumber);
    hasFiles = true;
    const std::string text = encodeRecords(batch);
    bool isKept = platform::replaceFile(name, text);
    if (!isKept) { // the folder may have gone since it was made
        platform::createFolders(folder);
        isKept = platform::replaceFile(name, text);
    }
    if (isKept) {
        serviceLog("记录未能保存，%zu条记录已存入%s，稍后重发\n", batch.size(), name.c_str());
        return true;
    }
    serviceLog("错误：%zu条记录未能存入%s，已丢失\n", batch.size(), name.c_str());
    return false;
}

bool UnsentFolder::refuse(const RecordBatch& batch) {
    const std::lock_guard guard{lock};
    platform::createFolders(folder);
    const std::string name = refusedFile();
    const bool isNew = platform::fileSize(name) == 0;
    std::string text = isNew ? std::string{firstLine} : "\n";
    for (const PassRecord& record : batch)
        text += encodeRecord(record);
    const auto file = platform::OutputFile::open(name, platform::WriteMode::appendBinary);
    if (file && file->write(text) && file->sync()) {
        serviceLog("错误：%zu条记录被拒绝保存，已存入%s，不再重发\n", batch.size(), name.c_str());
        return true;
    }
    serviceLog("错误：%zu条记录被拒绝保存，也未能存入%s\n", batch.size(), name.c_str());
    return false;
}

std::vector<std::string> UnsentFolder::files() const {
    std::vector<std::string> names;
    const std::lock_guard guard{lock}; // so that no batch kept meanwhile is missed by `hasFiles`
    for (auto& [number, name] : listUnsent(folder).unsent)
        names.push_back(std::move(name));
    hasFiles = !names.empty();
    return names;
}

std::optional<RecordBatch> UnsentFolder::read(const std::string& file) const {
    const auto text = platform::readFile(file);
    if (!text) {
        const std::lock_guard guard{lock};
        if (unreadable.insert(file).second)
            serviceLog("错误：待重发记录文件%s无法读取，稍后再试\n", file.c_str());
        return std::nullopt;
    }
    auto records = decodeRecords(*text);
    if (!records) {
        serviceLog("错误：待重发记录文件%s无法读取，已改名为%s.bad\n", file.c_str(), file.c_str());
        const std::lock_guard guard{lock};
        platform::renameFile(file, file + std::string{badSuffix});
    }
    return records;
}

bool UnsentFolder::rewrite(const std::string& file, const RecordBatch& rest) {
    const std::lock_guard guard{lock};
    if (rest.empty())
        return platform::removeFile(file) || !platform::fileExists(file);
    return platform::replaceFile(file, encodeRecords(rest));
}

std::string UnsentFolder::refusedFile() const {
    return folder + "\\refused.txt";
}

std::string UnsentFolder::nameOf(int number) const {
    return platform::formatText("%s\\%s%0*d%s", folder.c_str(), std::string{unsentPrefix}.c_str(),
                                static_cast<int>(numberDigits), number, std::string{unsentSuffix}.c_str());
}

} // namespace Q7
