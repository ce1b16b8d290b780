#pragma once

#include <string_view>

namespace platform {

// Saves the bitmap at `bmpPath` as a JPEG file at `jpegPath`, replaced whole or not at all. False, with nothing
// written, when the bitmap is missing or cannot be read. Paths are in the module's form.
bool convertBmpToJpeg(std::string_view bmpPath, std::string_view jpegPath);

} // namespace platform
