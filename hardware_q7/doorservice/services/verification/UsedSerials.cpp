#include "hardware_q7/doorservice/services/verification/UsedSerials.h"

#include "hardware_q7/doorservice/services/verification/UsedSerialLines.h"
#include "platform/File.h"
#include "platform/Text.h"

namespace Q7 {

UsedSerials::Outcome UsedSerials::use(const std::string& serial) {
    const std::lock_guard guard{lock};
    if (serials.empty() && !load())
        return Outcome::unreadable;
    if (!serials.insert(serial).second)
        return Outcome::used;

    // The serial must be on the disk before the door opens, or a crash would make it new again. So must the file's
    // name, the first time.
    nameUnsynced = nameUnsynced || !platform::fileExists(path);
    const auto file = platform::OutputFile::open(path, platform::WriteMode::appendText);
    if (!file)
        return Outcome::unwritable;
    const std::string line = (lineOpen ? "\n" : "") + serialLine(serial) + "\n";
    if (!file->write(line) || !file->sync()) {
        lineOpen = true; // part of the line may be there
        return Outcome::unwritable;
    }
    lineOpen = false;
    if (nameUnsynced && !platform::syncFolderOf(path))
        return Outcome::unwritable;
    nameUnsynced = false;
    return Outcome::accepted;
}

// A missing file holds nothing yet.
bool UsedSerials::load() {
    if (!platform::fileExists(path))
        return true;
    const auto content = platform::readFile(path);
    if (!content)
        return false;
    const std::string text = platform::fromCrLf(*content);
    for (const std::string_view line : platform::split(text, "\n")) {
        if (std::string serial = serialOfLine(line); !serial.empty())
            serials.insert(std::move(serial));
    }
    lineOpen = !text.empty() && !text.ends_with('\n');
    return true;
}

UsedSerials& usedSerials() {
    static UsedSerials serials{"已使用流水.txt"};
    return serials;
}

} // namespace Q7
