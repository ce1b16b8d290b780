#include "hardware_q7/doorservice/services/verification/VerdictActions.h"

#include "hardware_q7/doorservice/services/records/RecordOutput.h"
#include "hardware_q7/doorservice/services/verification/Direction.h"
#include "hardware_q7/doorservice/services/verification/PresenceFolders.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/Sound.h"
#include "host/TQString.h"

namespace Q7 {
namespace {

const ReadOnce<int> countIn{IniFile::local, "common", "enable-count-in", 1};
const ReadOnce<int> serviceSound{IniFile::local, "data", "enable-service-sound", 1};

void keepPresenceFolders(const SwipeState& swipe, const ServiceSettings& settings) {
    if (swipe.passed && countIn.get() != 0)
        notePresence(swipe.record.cardNo, getSwipeDirection(swipe.record, settings));
}

// Controllers number their doors from 1; a door of 0 or less is sent as it is.
std::uint8_t doorIndexOf(const DeviceBlock& device) {
    const int door = host::TQString::GetInt(device.door);
    return static_cast<std::uint8_t>(door > 0 ? door - 1 : door);
}

// The open kind says who opened: "0" the controller, "1" the service, "9" nobody. A kind that the record brought
// along stays.
void openDoor(SwipeState& swipe, const ServiceSettings& settings) {
    PassRecord& record = swipe.record;
    if (matchOpenDirection(record, swipe.passed, settings) && record.openKind != "0" && record.openKind != "1") {
        serviceDebugLog("DEBUG：服务自动开门\n");
        sendRemoteOpen(swipe.answer, settings.devVersion, doorIndexOf(record.device), settings.openDelay,
                       static_cast<std::uint8_t>(host::TQString::GetInt(record.device.reader)));
        record.openKind = "1";
        swipe.doorOpened = true;
    } else if (record.openKind.empty()) {
        if (record.device.resultCode == "0") {
            record.openKind = "0";
            serviceDebugLog("DEBUG：设备已经自动开门，软件不动作\n");
        } else {
            record.openKind = "9";
            serviceDebugLog("DEBUG：设备未自动开门，软件也未自动开门\n");
        }
    }
}

void playVerdict(const SwipeState& swipe) {
    if (!swipe.soundFile.empty() && serviceSound.get() != 0)
        playSoundFile(swipe.soundFile);
}

} // namespace

void actOnVerdict(SwipeState& swipe, const ServiceSettings& settings) {
    keepPresenceFolders(swipe, settings);
    openDoor(swipe, settings);
    playVerdict(swipe);
    saveSwipe(swipe, settings);
}

void saveSwipe(SwipeState& swipe, const ServiceSettings& settings) {
    const int wanted = swipe.doorOpened ? saveWhenOpened : saveWhenShut;
    if ((swipe.processingMode & wanted) != 0) {
        serviceDebugLog("DEBUG：保存记录\n");
        saveRecord(swipe.record, settings, swipe.packageNumber);
        swipe.hookResult = 0;
    } else {
        serviceDebugLog("DEBUG：未保存记录\n");
    }
    acknowledgeSwipe(swipe);
}

void acknowledgeSwipe(const SwipeState& swipe) {
    if (swipe.record.ackNo != 0 && swipe.hookResult == 0)
        sendSwipeAck(swipe.answer, swipe.record.ackNo);
}

} // namespace Q7
