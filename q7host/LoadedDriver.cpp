#include "q7host/LoadedDriver.h"

#include "host/HardwareMgr.h"
#include "platform/LoadedModules.h"

#include <stdexcept>

namespace q7host {
namespace {

template <class T>
T& required(T* pointer, const std::string& what) {
    if (!pointer)
        throw std::runtime_error{"the module has no " + what};
    return *pointer;
}

} // namespace

LoadedDriver::LoadedDriver()
    : library{platform::programFile().parent_path().parent_path() / "lib" / "hardware_Q7.so"},
      hardware{required(host::CHardwareMgr::Instance()->findHardware(host::HW_READER_TYPE::integratedDoor), "driver")},
      doorInterface{required(dynamic_cast<host::ItfDoor*>(hardware.getInterface(host::ItfDoor::interfaceName)),
                             "door interface")} {
    if (!hardware.initialize())
        throw std::runtime_error{"the driver did not start"};
}

std::string LoadedDriver::version() const {
    return required(library.find<const char*()>("getVer_Q7"), "version")();
}

} // namespace q7host
