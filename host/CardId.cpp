#include "host/CardId.h"

namespace host {

std::string ConvertCardId(std::string_view card, int /*format*/, int /*flags*/) {
    return std::string{card};
}

} // namespace host
