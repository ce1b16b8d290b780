#include "hardware_q7/doorservice/utility/NumberText.h"

#include "host/TQString.h"
#include "platform/Text.h"

namespace Q7 {

std::string formatCardNo(std::string_view number, int mode) {
    if (mode == 0)
        return std::string{number};
    if (mode == 1)
        return platform::formatText("%010u", __builtin_bswap32(host::TQString::GetUnsignedInt(number)));
    return std::string(10, '0').append(number).substr(number.size());
}

} // namespace Q7
