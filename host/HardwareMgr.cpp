/*
 * Keeps one process-wide list of driver pointers behind a mutex.
 */
#include "host/HardwareMgr.h"

#include <algorithm>

namespace host {

CHardwareMgr* CHardwareMgr::Instance() {
    static CHardwareMgr manager;
    return &manager;
}

void CHardwareMgr::addHardware(IHardwareImpl* driver) {
    const std::lock_guard guard{lock};
    drivers.push_back(driver);
}

void CHardwareMgr::removeHardware(IHardwareImpl* driver) {
    const std::lock_guard guard{lock};
    std::erase(drivers, driver);
}

IHardwareImpl* CHardwareMgr::findHardware(HW_READER_TYPE type) const {
    const std::lock_guard guard{lock};
    // Of several drivers with one type the first added is found. getHardwareType runs under the
    // lock, so it must not call back into this manager.
    const auto found = std::ranges::find(drivers, type, &IHardwareImpl::getHardwareType);
    return found == drivers.end() ? nullptr : *found;
}

} // namespace host
