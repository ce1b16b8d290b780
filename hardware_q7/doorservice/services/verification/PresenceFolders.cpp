#include "hardware_q7/doorservice/services/verification/PresenceFolders.h"

#include "hardware_q7/doorservice/services/verification/Direction.h"
#include "host/TQString.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <string>

namespace Q7 {
namespace {} // namespace

void notePresence(std::string_view cardNo, int direction) {
    const std::string today = host::TQString::GetTimeString(platform::now(), "stat\\manIn-%Y%m%d\\");
    platform::createFolder("stat");
    platform::createFolder(today);
    if (!platform::isPlainName(cardNo))
        return;
    const std::string card = today + std::string{cardNo};
    if (direction == entering)
        platform::createFolder(card);
    else if (direction == leaving)
        platform::removeEmptyFolder(card);
}

} // namespace Q7
