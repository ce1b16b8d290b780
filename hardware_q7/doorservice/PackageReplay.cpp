#include "hardware_q7/doorservice/BizHandler.h"
#include "hardware_q7/doorservice/Maintenance.h"
#include "hardware_q7/doorservice/services/DeviceMessage.h"
#include "hardware_q7/doorservice/utility/PackageCounter.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "platform/File.h"

namespace Q7 {
namespace {

const ReadOnce<int> replaySwitch{IniFile::service, "net", "load-package", 0};
constexpr Setting<int> replayAsUdp{IniFile::service, "net", "load-package-isudp", 0};

constexpr const char* packageFile = ".\\package.bin";

// The replay names no controller, so whatever answers it goes nowhere.
QueuedMessage replayed(std::string package) {
    return {.data = {package.begin(), package.end()},
            .peer = {},
            .peerText = "0.0.0.0:0",
            .transport = replayAsUdp.get() != 0 ? Transport::udp : Transport::tcp,
            .isHttp = false,
            .number = currentPackageNumber()};
}

} // namespace

// A file too long for the receive buffer could never have come as one package: it is deleted unread.
void loadPackage(BizHandler& handler) {
    if (replaySwitch.get() == 0)
        return;
    if (std::optional package = platform::readFile(packageFile, receiveBufferSize + 1);
        package && package->size() <= receiveBufferSize) {
        const QueuedMessage message = replayed(std::move(*package));
        Msg_Thread_Pool::runHere([&] { handleDeviceMessage(message, handler.context); });
    }
    platform::removeFile(packageFile);
}

} // namespace Q7
