#include "hardware_q7/protocol/IdNumber.h"

#include "host/TQString.h"
#include "platform/Text.h"

#include <algorithm>
#include <vector>

namespace Q7 {

std::optional<BlockNumber> splitBlockNumber(std::string_view number, BlockNumberReading reading) {
    std::vector<std::string> parts;
    for (const std::string_view part : platform::split(number, "-"))
        parts.emplace_back(part);
    const std::size_t count = parts.size();
    parts.resize(std::max<std::size_t>(count, 5));
    if (count == 5 && parts[3].size() == idNumberSize)
        return BlockNumber{parts[3], parts[4], parts[1] + '-' + parts[2] + '-' + parts[0], ""};
    const bool hasName = !parts[1].empty() || !reading.needsName;
    if (count >= 4 && hasName && !parts[3].empty() && parts[2].size() == idNumberSize) {
        std::string remark = reading.remarkJoinsFifthPart ? parts[3] + '-' + parts[4] : parts[3];
        return BlockNumber{parts[2], parts[1], std::move(remark),
                           platform::formatText("%08x", host::TQString::GetUnsignedInt(parts[0]))};
    }
    return std::nullopt;
}

std::string sexOfIdNumber(std::string_view idNumber, NonDigitSex nonDigit) {
    constexpr std::size_t sexAt = 16;
    if (idNumber.size() <= sexAt)
        return "女";
    const auto character = static_cast<unsigned char>(idNumber[sexAt]);
    const bool counts = platform::isDigit(idNumber[sexAt]) || nonDigit == NonDigitSex::byOddByte;
    return counts && character % 2 == 1 ? "男" : "女";
}

std::string birthDateOfIdNumber(std::string_view idNumber) {
    const auto part = [&](std::size_t at, std::size_t size) {
        return std::string{idNumber.substr(std::min(at, idNumber.size()), size)};
    };
    return part(6, 4) + '-' + part(10, 2) + '-' + part(12, 2);
}

} // namespace Q7
