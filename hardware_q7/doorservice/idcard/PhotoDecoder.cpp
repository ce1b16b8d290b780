#include "hardware_q7/doorservice/idcard/PhotoDecoder.h"

#include "hardware_q7/doorservice/utility/FileData.h"
#include "host/TQString.h"
#include "platform/Path.h"
#include "platform/Process.h"

namespace Q7 {
namespace {

bool isOwnDecoder(int processId) {
    // Read from the end, because an interpreter stands before the name of a script.
    const auto words = platform::commandLineOf(processId);
    return words.size() >= 2 && words.back() == decoderArgument &&
           platform::nativePath(words[words.size() - 2]).filename() == decoderProgramFile &&
           platform::sharesWorkingDirectory(processId);
}

} // namespace

void endDecoderProcess() {
    const int processId = host::TQString::GetInt(readTextFile(decoderPidFile));
    if (isOwnDecoder(processId))
        platform::killProcess(processId);
}

} // namespace Q7
