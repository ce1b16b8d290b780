#pragma once

#include "hardware_q7/doorservice/services/settings/ServiceSettings.h"
#include "hardware_q7/doorservice/services/verification/SwipeState.h"

// What the service does with a swipe once it is judged, or once it has decided not to judge it. Each entry runs the
// ones below it. Any thread may act, beside others; nothing here waits for the controller or for the sound.
namespace Q7 {

// After the chain's verdict: notes who is inside, opens the door when the masks ask for it and the controller has
// not, plays the verdict's wave, and then saves.
void actOnVerdict(SwipeState& swipe, const ServiceSettings& settings);

// Saves the record when the processing mode asks for it by whether the door is open, and then acknowledges.
void saveSwipe(SwipeState& swipe, const ServiceSettings& settings);

// Acknowledges the swipe when the controller asks for it and the driver, or the save, allows it.
void acknowledgeSwipe(const SwipeState& swipe);

} // namespace Q7
