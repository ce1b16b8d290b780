#pragma once

#include "host/PersonInfo.h"

#include <cstdint>
#include <span>
#include <string>

// The host's two ID-card functions. The hardware module that reads ID cards serves them: it fills the slots when it
// loads and empties them when it unloads. Any thread may call them, also while no module serves them.
namespace host {

// Parses an ID-card block as a controller sends it (head, card text, photo, extension text) into `person` and
// stores the holder's photo, also at `photoPath` when one is given. `extension` gets the block's extension text,
// cut to 127 bytes at a whole character. Nothing beyond `block` is read, whatever it holds. 0 when the record has a
// name and a number; -1 otherwise, and while no module serves it.
using ParseInfoFunction = int(PERSONINFOA& person, std::span<const std::uint8_t> block, std::string& extension,
                              const std::string* photoPath);

// Decodes the photo of an ID card: writes `data` to `wltPath` and leaves the bitmap beside it, under the same name
// with ".bmp" in place of ".wlt". 1 when the bitmap was written; another value when it was not, 0 while no module
// serves it.
using Parse2ndBmpFunction = int(const std::string& wltPath, std::span<const std::uint8_t> data);

int parseInfo(PERSONINFOA& person, std::span<const std::uint8_t> block, std::string& extension,
              const std::string* photoPath = nullptr);
int parse2ndBmp(const std::string& wltPath, std::span<const std::uint8_t> data);

// Null empties a slot.
void setIdCardFunctions(ParseInfoFunction* parse, Parse2ndBmpFunction* decode);

} // namespace host
