#include "hardware_q7/protocol/PhotoFile.h"

#include "platform/Path.h"

namespace Q7 {

std::string photoFileOf(std::string_view id, std::string_view extension) {
    if (!platform::isPlainName(id))
        return {};
    return ".\\img\\" + std::string{id} + std::string{extension};
}

} // namespace Q7
