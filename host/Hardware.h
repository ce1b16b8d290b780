#pragma once

#include "host/InterfaceContainer.h"

#include <map>
#include <string>

namespace host {

enum class HW_FUNCTION { door = 7 };
enum class HW_READER_TYPE { integratedDoor = 4 };
enum class HW_CARD_TYPE {};

// A driver as the host sees it. One host thread starts and stops it.
class IHardware : public IInterfaceContainer {
public:
    // Each does nothing when the driver is already in that state.
    bool initialize();
    void terminate();

    virtual bool isFunctionEnabled(HW_FUNCTION function) = 0;
    virtual std::string getDeviceUniqueID(bool refresh) = 0;
    virtual bool initialize_impl() = 0;
    virtual void terminate_impl() = 0;

private:
    bool initialized = false;
};

class IHardwareImpl : public IHardware {
public:
    virtual HW_READER_TYPE getHardwareType() = 0;
    virtual std::map<HW_CARD_TYPE, std::string> getSupportedCardType() = 0;
    virtual std::string getHardwareName() = 0;
};

} // namespace host
