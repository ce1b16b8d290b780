#pragma once

#include <set>
#include <string>

// The settings of the report hooks, in [q7] of .\config\static.ini. The hooks reach the host and nothing of the
// service, so they read them through the host's ini reader.
namespace Q7 {

// Read at the first call and kept for the life of the process.
struct HookSettings {
    int appSyncMsgHandler = 0; // 0: the message hook does nothing
    int multiBlockId = 1;      // split a swipe number into blocks
    int directSave = 0;        // store the holders of ID cards, with this mode
    int notifyCardRead = 0;    // raise an event for each card read
    int appSignal = 0;         // 1: raise an event for application signals
    int dirSignalTimeouts = 3; // seconds within which the second direction signal must follow the first
};
const HookSettings& hookSettings();

// Read at its first call, which loading the module makes, and kept from then on.
int dirSignalIgnoreScan();

// Read at every call.
int icBlockMode();
std::string directSaveOrgName();
int notifyIdNumberRead();
std::set<int> dirSignals();

} // namespace Q7
