#pragma once

#include "hardware_q7/doorservice/services/lists/ListSet.h"

#include <mutex>
#include <string>

namespace Q7 {

// Business serials that may each be used once, for good: they are kept in a file, one line each, which is read
// back while none is known. Any thread may call `use`; one lock guards the set and the file.
class UsedSerials {
public:
    explicit UsedSerials(std::string path) : path{std::move(path)} {}

    enum class Outcome {
        accepted,   // not used before, and now on the disk
        used,       // used before
        unreadable, // the file is there but cannot be read, so whether it was used is not known
        unwritable, // it cannot be kept in the file for sure; it still counts as used until the process ends
    };

    Outcome use(const std::string& serial);

private:
    bool load(); // guarded

    const std::string path;
    std::mutex lock;
    ListSet serials;           // guarded by `lock`
    bool lineOpen = false;     // the file's last line has no line end; guarded by `lock`
    bool nameUnsynced = false; // the file was made here and its folder is not yet synced; guarded by `lock`
};

// The service's, in 已使用流水.txt of the working directory.
UsedSerials& usedSerials();

} // namespace Q7
