#include "hardware_q7/CDoorQ7.h"
#include "hardware_q7/LoadTimeSettings.h"
#include "hardware_q7/doorservice/idcard/IdCardReport.h"
#include "host/HardwareMgr.h"

#include <memory>

namespace Q7 {
namespace {

// Gives the host the driver, and its ID-card parser and photo decoder, for as long as the module is loaded.
class Registrar {
public:
    Registrar() {
        readLoadTimeSettings();
        driver = std::make_unique<CDoorQ7>();
        host::CHardwareMgr::Instance()->addHardware(driver.get());
        serveHostIdCardFunctions();
    }

    ~Registrar() { removeDriver(); }

    void removeDriver() {
        withdrawHostIdCardFunctions();
        if (!driver)
            return;
        host::CHardwareMgr::Instance()->removeHardware(driver.get());
        driver->terminate();
        driver.reset();
    }

private:
    std::unique_ptr<CDoorQ7> driver;
};

Registrar REGISTER_Q7;

// On unloading this runs before the destructor of any static object of the module, so a driver that the host
// did not terminate stops its threads while all that they use is still there.
[[gnu::destructor]] void beforeUnloading() {
    REGISTER_Q7.removeDriver();
}

} // namespace
} // namespace Q7
