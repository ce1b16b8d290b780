#include "hardware_q7/doorservice/utility/Sound.h"

#include "hardware_q7/doorservice/utility/NumberText.h"
#include "hardware_q7/doorservice/utility/ProgramQueue.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <algorithm>

namespace Q7 {
namespace {

using namespace std::chrono_literals;

const ReadOnce<int> soundEnabled{IniFile::service, "data", "enable-sound", 1};
const ReadOnce<int> speechEnabled{IniFile::service, "tts", "enabled", 1};
const ReadOnce<int> voiceVolume{IniFile::service, "tts", "voice-volume", 100};
const ReadOnce<int> speakFlags{IniFile::service, "tts", "sync-param", 1};

constexpr int doNotWaitFlag = 1;

void reportMissingVoice() {
    static std::once_flag once;
    std::call_once(once, [] { serviceLog("本机没有支持TTS的支持包！"); });
}

ProgramQueue player;
ProgramQueue voice{reportMissingVoice};

} // namespace

void playSoundFile(std::string_view path) {
    if (soundEnabled.get() == 0 || !platform::fileExists(path))
        return;
    player.cutOff();
    player.append({"aplay", "-q", "--", platform::nativePath(path)});
}

void speak(std::string_view text) {
    if (speechEnabled.get() == 0)
        return;
    const std::string volume = intToString(std::clamp(voiceVolume.get(), 0, 100));
    const auto spoken = voice.append({"espeak-ng", "-v", "cmn", "-a", volume, "--", platform::gbkToUtf8(text)});
    if ((speakFlags.get() & doNotWaitFlag) != 0)
        return;
    while (serviceRunning && spoken.wait_for(100ms) == std::future_status::timeout) {
    }
}

void stopSounds() {
    player.stop();
    voice.stop();
}

} // namespace Q7
