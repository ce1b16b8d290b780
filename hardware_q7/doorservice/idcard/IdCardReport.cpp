#include "hardware_q7/doorservice/idcard/IdCardReport.h"

#include "hardware_q7/doorservice/idcard/IdCardText.h"
#include "hardware_q7/doorservice/idcard/PhotoDecoder.h"
#include "hardware_q7/doorservice/utility/FileData.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/IdCardBlock.h"
#include "host/IdCardFunctions.h"
#include "host/PersonInfo.h"
#include "platform/Text.h"

#include <mutex>

namespace Q7 {
namespace {

const ReadOnce<int> outputDebugFile{IniFile::service, "data", "output-debug-txt-file", 0};

std::mutex debugFileLock; // so that ".\id.txt" holds one whole line

void writeDebugFile(const host::PERSONINFOA& person) {
    using host::textOf;
    std::string line;
    for (const std::string& field :
         {textOf(person.name), textOf(person.sex), textOf(person.nation), textOf(person.birth), textOf(person.idNumber),
          textOf(person.address), textOf(person.issuer), textOf(person.validFrom), textOf(person.validTo)})
        line.append(field).append(" ");
    line.append(textOf(person.extra)).append("\n");
    const std::lock_guard guard{debugFileLock};
    if (const auto file = platform::OutputFile::open(".\\id.txt", platform::WriteMode::replaceText))
        file->write(line);
}

// Up to its zero byte, at most 1,024 bytes, and never beyond the block.
std::string_view extensionOf(Bytes block) {
    if (block.size() <= IdCardBlock::extensionAt)
        return {};
    const Bytes extension = atMost(block.subspan(IdCardBlock::extensionAt), IdCardBlock::maxExtensionSize);
    return platform::upToZero(asText(extension));
}

int parseInfoForHost(host::PERSONINFOA& person, std::span<const std::uint8_t> block, std::string& extension,
                     const std::string* photoPath) {
    constexpr std::size_t extensionBufferSize = 128;
    std::string text;
    const int result = handleIdCardReport(block, person, &text, photoPath);
    extension = platform::cutAtCharacter(text, extensionBufferSize - 1);
    return result;
}

} // namespace

int handleIdCardReport(Bytes block, host::PERSONINFOA& person, std::string* reportText, const std::string* photoPath) {
    if (block.size() < IdCardBlock::cardSize) {
        person = {};
        return -1;
    }
    const ByteReader reader{block};
    if (Parse2ndMsg(person, reader.bytes(IdCardBlock::textAt, IdCardBlock::textSize), u"", 0, block) != 0)
        return -1;
    if (reportText)
        reportText->append(extensionOf(block));
    parseImage(host::textOf(person.idNumber), photoPath, reader.bytes(IdCardBlock::photoAt, IdCardBlock::photoSize),
               false);
    if (outputDebugFile.get() != 0)
        writeDebugFile(person);
    return 0;
}

void serveHostIdCardFunctions() {
    host::setIdCardFunctions(&parseInfoForHost, &parse2ndBmp_implement);
}

void withdrawHostIdCardFunctions() {
    host::setIdCardFunctions(nullptr, nullptr);
}

} // namespace Q7
