#include "hardware_q7/HookSettings.h"

#include "host/Profile.h"
#include "platform/Text.h"

namespace Q7 {
namespace {

int readInt(std::string_view key, int fallback) {
    return host::kspGetPrivateProfileInt("q7", key, fallback, host::staticIniFile);
}

HookSettings readHookSettings() {
    HookSettings settings;
    settings.appSyncMsgHandler = readInt("app-sync-msg-handler", settings.appSyncMsgHandler);
    settings.multiBlockId = readInt("is-multi-block-id", settings.multiBlockId);
    settings.directSave = readInt("direct-save", settings.directSave);
    settings.notifyCardRead = readInt("notify_card_read_event", settings.notifyCardRead);
    settings.appSignal = readInt("app-signal", settings.appSignal);
    settings.dirSignalTimeouts = readInt("dir-signal-timeouts", settings.dirSignalTimeouts);
    return settings;
}

} // namespace

const HookSettings& hookSettings() {
    static const HookSettings settings = readHookSettings();
    return settings;
}

int dirSignalIgnoreScan() {
    static const int seconds = readInt("dir-signal-ignore-scan", 10);
    return seconds;
}

int icBlockMode() {
    return readInt("ic-block-mode", 0);
}

std::string directSaveOrgName() {
    constexpr std::size_t maxSize = 1023;
    const std::string name = host::kspGetPrivateProfileString("q7", "direct-save-org-name", "", host::staticIniFile);
    return std::string{platform::cutAtCharacter(name, maxSize)};
}

int notifyIdNumberRead() {
    return readInt("notify_2nd_read_event", 0);
}

std::set<int> dirSignals() {
    return host::getIntSet("q7", "dir-signals", host::staticIniFile);
}

} // namespace Q7
