#include "hardware_q7/doorservice/utility/WideText.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "host/TQString.h"
#include "platform/CodePage.h"
#include "platform/Text.h"

namespace Q7 {
namespace {

// The log gives Windows' numbers for the two ways to fail.
constexpr int invalidParameter = 87;
constexpr int insufficientBuffer = 122;

void logFailure(int error, std::u16string_view text, std::size_t bufferLength) {
    serviceLog("UNICODE2LOCAL error2, lastError=%d, wcslen=%zu, bufferLen=%zu\n", error, text.size(), bufferLength);
    const std::u16string_view start = text.substr(0, 5);
    const std::span bytes{reinterpret_cast<const std::uint8_t*>(start.data()), start.size() * sizeof(char16_t)};
    serviceLog("%s", host::TQString::BinaryToHex(bytes).c_str());
}

} // namespace

std::u16string toWide(CodePage codePage, std::string_view text) {
    text = platform::upToZero(text);
    return codePage == CodePage::utf8 ? platform::utf8ToUtf16(text) : platform::utf8ToUtf16(platform::gbkToUtf8(text));
}

std::string UNICODE2LOCAL(std::u16string_view text, CodePage codePage, std::size_t bufferLength) {
    text = platform::upToZero(text);
    const std::string utf8 = platform::utf16ToUtf8(text);
    std::string local = codePage == CodePage::utf8 ? utf8 : platform::utf8ToGbk(utf8);
    if (text.empty() || local.size() >= bufferLength) {
        logFailure(text.empty() ? invalidParameter : insufficientBuffer, text, bufferLength);
        return {};
    }
    return local;
}

} // namespace Q7
