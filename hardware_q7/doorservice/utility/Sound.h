#pragma once

#include <string_view>

// What the service's computer plays and says, through aplay and espeak-ng. Without them it is silent. A caller never
// learns whether anything was heard. Callable from any thread.
namespace Q7 {

// Cuts off the sound before it and does not wait. A missing file plays nothing.
void playSoundFile(std::string_view path);

// Texts are spoken in turn. Waits for that only when `[tts] sync-param` says so, and never beyond a stop.
void speak(std::string_view text);

// Ends whatever plays or waits, with its threads and processes. For when no caller is left.
void stopSounds();

} // namespace Q7
