#include "hardware_q7/doorservice/utility/FileData.h"

#include "hardware_q7/doorservice/utility/NumberText.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"

namespace Q7 {
namespace {

bool writeFile(const std::string& name, std::string_view bytes, WriteMode mode) {
    const auto file = platform::OutputFile::open(name, mode);
    return file && file->write(bytes);
}

} // namespace

int writeTextFileData(const std::string& name, std::string_view text, WriteMode mode) {
    if (writeFile(name, text, mode))
        return 0;
    serviceLog("写文本文件数据失败，文件名=%s", name.c_str());
    return -1;
}

int writeBinaryFileData(const std::string& name, Bytes bytes, WriteMode mode) {
    if (writeFile(name, asText(bytes), mode))
        return 0;
    serviceLog("写二进制文件数据失败，文件名=%s", name.c_str());
    return -1;
}

int writeNewTextFile(const std::string& stem, std::string_view text) {
    // Far more than a second can bring, and few enough that a folder that refuses every name is soon given up on.
    constexpr int maxTries = 1000;
    for (int number = 1; number <= maxTries; ++number) {
        const std::string name = stem + (number == 1 ? "" : "-" + intToString(number)) + ".txt";
        const auto file = platform::OutputFile::open(name, WriteMode::newText);
        if (file && file->write(text))
            return 0;
        if (file || !platform::fileExists(name))
            break;
    }
    serviceLog("写文本文件数据失败，文件名=%s.txt", stem.c_str());
    return -1;
}

std::string readTextFile(const std::string& name) {
    constexpr std::size_t pieceSize = 1023;
    const std::string content = platform::fromCrLf(platform::readFile(name).value_or(""));
    std::string text;
    for (std::size_t at = 0; at < content.size(); at += pieceSize)
        text += platform::upToZero(std::string_view{content}.substr(at, pieceSize));
    return text;
}

int readBinaryFile(const std::string& name, std::vector<std::uint8_t>& block) {
    const auto content = platform::readFile(name);
    if (!content)
        return -1;
    block.insert(block.end(), content->begin(), content->end());
    return 0;
}

} // namespace Q7
