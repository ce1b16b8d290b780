#include "hardware_q7/doorservice/services/records/RecordFiles.h"

#include "hardware_q7/doorservice/utility/FileData.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/protocol/IdNumber.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <atomic>

namespace Q7 {
namespace {

constinit std::atomic<int> documentCount = 0;

// The first record of a site is not lost to a missing data folder: it is made, and the file opened once more. A
// write that fails is not tried again, as it may have added a part of the content already.
int writeRecordFile(const std::string& name, std::string_view content, WriteMode mode) {
    auto file = platform::OutputFile::open(name, mode);
    if (!file) {
        serviceLog("错误：打开文件失败=%s\n", name.c_str());
        platform::createFolders(platform::pathText(platform::nativePath(name).parent_path()));
        file = platform::OutputFile::open(name, mode);
    }
    if (!file) {
        serviceLog("错误：打开文件失败=%s\n", name.c_str());
        return -1;
    }
    if (file->write(content))
        return 0;
    serviceLog("错误：写入文件失败=%s\n", name.c_str());
    return -1;
}

} // namespace

std::string xmlEscaped(std::string_view text) {
    // None of these is the second byte of a GBK character. Control bytes other than a tab and line ends are not
    // allowed in a document at all, not even as references: they become blanks.
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += ' ';
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

int writeRecordXml(const ServiceSettings& settings, const PassRecord& record) {
    const int number = ++documentCount;
    const std::string name =
        platform::formatText("%s%s-%05d.xml", settings.datadir.c_str(), record.timeStamp.c_str(), number);
    std::vector<std::string> values;
    for (const std::string* value : {&record.timeText, &record.name, &record.sex, &record.nation, &record.birthday,
                                     &record.address, &record.cardNo, &record.issuer, &record.validFrom,
                                     &record.validTo, &record.info, &record.verdictText, &record.openKind})
        values.push_back(xmlEscaped(*value));
    return writeRecordFile(name, platform::fillTemplate(settings.xmlFormat, values), WriteMode::replaceBinary);
}

int writeRecordTxt(const ServiceSettings& settings, const PassRecord& record, int packageNumber) {
    const std::string name =
        platform::formatText("%s%s-%08d.txt", settings.datadir.c_str(), record.timeStamp.c_str(), packageNumber);
    return writeRecordFile(name, record.toLine(), WriteMode::appendText);
}

int writeIdInfoFile(const PassRecord& record) {
    if (record.cardNo.empty())
        return -1;
    if (record.cardNo.size() != idNumberSize || !platform::isPlainName(record.cardNo))
        return 0;
    const std::string name = "xml\\" + record.cardNo + ".txt";
    if (platform::fileSize(name) > 0)
        return 0;
    writeTextFileData(name, record.toLine(), WriteMode::replaceText);
    return 0;
}

} // namespace Q7
