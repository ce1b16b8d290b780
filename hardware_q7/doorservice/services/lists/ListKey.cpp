#include "hardware_q7/doorservice/services/lists/ListKey.h"

#include "hardware_q7/doorservice/utility/NumberText.h"

namespace Q7 {

std::string listKey(std::string_view number, const NumberConversion* conversion) {
    if (conversion != nullptr) {
        if (const auto mode = conversion->find(static_cast<int>(number.size())); mode != conversion->end())
            return formatCardNo(number, mode->second);
    }
    return std::string{number};
}

} // namespace Q7
