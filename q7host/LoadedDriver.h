#pragma once

#include "host/Hardware.h"
#include "host/ItfDoor.h"
#include "platform/SharedLibrary.h"

#include <string>

namespace q7host {

// The module, loaded from lib/ beside the program's folder, with its driver initialised.
class LoadedDriver {
public:
    // Throws std::runtime_error when the module cannot be loaded or brings no working door driver.
    LoadedDriver();
    ~LoadedDriver() { hardware.terminate(); }

    host::ItfDoor& door() const { return doorInterface; }
    std::string name() const { return hardware.getHardwareName(); }
    std::string version() const;

private:
    platform::SharedLibrary library;
    host::IHardwareImpl& hardware;
    host::ItfDoor& doorInterface;
};

} // namespace q7host
