#pragma once

#include "hardware_q7/doorservice/services/records/PassRecord.h"
#include "hardware_q7/doorservice/utility/DeviceSender.h"

#include <string>

namespace Q7 {

// The processing mode's bits, by the controller's own verdict on the swipe.
enum ProcessingMode : int {
    judgeRefused = 1,   // run the chain when the controller refused
    judgeAccepted = 2,  // ... and when it accepted, and opened the door itself
    saveWhenShut = 4,   // save the record when the door stayed shut
    saveWhenOpened = 8, // ... and when it was opened
    allProcessing = 15,
};

// One swipe on its way through the chain and its actions.
struct SwipeState {
    PassRecord record;
    Route answer;          // the way back to the controller: its address, the answer channel and devAdminPort
    std::string peerText;  // the controller's address as text
    int packageNumber = 0; // names the files that the swipe leaves
    int hookResult = -1;   // 0 allows the acknowledgement
    int processingMode = allProcessing;
    bool passed = true;      // the holder may pass
    std::string soundFile;   // empty for no sound
    bool doorOpened = false; // by the controller, or by the service
    int swipeDirection = 0;  // 1 in, 2 out, 0 undetermined
};

} // namespace Q7
