#pragma once

#include "hardware_q7/protocol/Bytes.h"
#include "hardware_q7/protocol/PhotoFile.h"

#include <atomic>
#include <string>
#include <string_view>

// The photos of ID cards. A card carries its holder's photo as 1,024 bytes in the vendor's compressed format; the
// service keeps it as a bitmap named after the ID number, ".\img\<number>.bmp", with a copy under ".\bmp\", and
// decodes a card's photo only while neither exists. The decoders are the vendor's, which an operator may put into
// the service folder: a library that decodes in this process, or a program that runs beside it. Without one there
// is no photo. Relative paths start at the working directory, the service folder.
namespace Q7 {

constexpr const char* decoderLibraryFile = "WltRS.dll";

// The program runs in the service folder with this one argument, and writes its process id to the pid file.
constexpr const char* decoderProgramFile = "deWlt.exe";
constexpr const char* decoderArgument = "4826153907";
constexpr const char* decoderPidFile = "dewlt.pid";

// Writes `data` to `wltPath` and leaves the bitmap beside it, ".bmp" for ".wlt"; 1 when it did.
using PhotoDecoder = int(const std::string& wltPath, Bytes data);

// The decoder in use. Start-up installs the host's; `parseImage` installs `parse2ndBmp_implement` while there is
// none.
extern std::atomic<PhotoDecoder*> photoDecoder;

// The vendor library's entry: 1 when it has written the bitmap beside the ".wlt" file.
using GetBmpFunction = int(const char* wltPath, int mode);

// `[data] parse-image`, read once: 0 keeps a controller's photo as it came (".wlt"), 1 decodes it to a bitmap, 2
// decodes it by the program only.
int parseImageSetting();

// Keeps the photo of an ID card: decodes it unless a bitmap of the number exists, and copies the bitmap to
// `targetPath` when one is given. An ID number that is no plain name gets no photo. With `[data] parse-image` 0 a
// controller's photo (`fromLocalReader` false) is only stored undecoded, once. Always 0; nothing is reported.
int parseImage(const std::string& id, const std::string* targetPath, Bytes photo, bool fromLocalReader);

// 0 when a bitmap of the number exists under ".\img\" or ".\bmp\": it is copied to the other folder and to a
// target that is not empty. -1 otherwise.
int copyCachedImage(const std::string& id, const std::string& targetPath);

// The built-in decoder. One decode runs at a time; another is turned away at once with 0. 0 also when no decoder
// is installed, the data do not begin "WLf", look damaged (`isBadWlt`) or cannot be written. With the program in
// the service folder: 1 when the bitmap appeared within a second, else -1. Otherwise the library's result.
int parse2ndBmp_implement(const std::string& wltPath, Bytes data);

// The library's entry, loaded at the first call only; null when the library or the entry is missing, and always
// with `[data] parse-image` 2.
GetBmpFunction* loadGetBmp();

// Whether the data hold a run of equal bytes longer than `[q7] bad-image-repeat-cnt`.
bool isBadWlt(Bytes data);

// Starts the program in the working directory unless the process that the pid file names is this folder's
// decoder and runs. The program outlives the call; it ends when the module is unloaded, or earlier by
// `endDecoderProcess`.
void startWltService(const std::string& pidFile, const std::string& exePath);

// 0 when the process runs, -1 otherwise (also when it has ended but is not yet reaped).
int isProcessAlive(int pid);

// Ends the process that the pid file names, provided that it is this folder's decoder: the file outlives the
// process, and by now the number may be another's. Does not wait.
void endDecoderProcess();

} // namespace Q7
