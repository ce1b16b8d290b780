#pragma once

#include "host/Hardware.h"

#include <mutex>
#include <vector>

namespace host {

// The drivers of the loaded modules. Each module owns its driver and removes it before it goes.
class CHardwareMgr {
public:
    static CHardwareMgr* Instance();

    void addHardware(IHardwareImpl* driver);
    void removeHardware(IHardwareImpl* driver);

    // Null when no module has added a driver of that type.
    IHardwareImpl* findHardware(HW_READER_TYPE type) const;

private:
    mutable std::mutex lock; // guards `drivers`
    std::vector<IHardwareImpl*> drivers;
};

} // namespace host
