#include "hardware_q7/LoadTimeSettings.h"

#include "hardware_q7/HookSettings.h"
#include "hardware_q7/doorservice/utility/DeviceSender.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"

namespace Q7 {

constinit const ReadOnce<int> fingerCardOffset{IniFile::driver, "kq-man", "allocFinger-indev-offset", 10'000'000};
constinit const ReadOnce<int> maintainCardRight{IniFile::driver, "card", "maintain-card-right", 1};

void readLoadTimeSettings() {
    fingerCardOffset.get();
    maintainCardRight.get();
    dirSignalIgnoreScan();
    logSizeLimit();
    devAdminPort();
}

} // namespace Q7
