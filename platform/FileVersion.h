#pragma once

#include <chrono>

#include <sys/stat.h>

namespace platform {

// What tells one state of a file from another without reading it: a write changes its time of change, and a
// replacement its inode. File times advance in ticks, so two writes within one tick may give one version.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::chrono::nanoseconds changedAt{};

    bool operator==(const FileVersion&) const = default;
};

inline FileVersion fileVersionOf(const struct stat& status) {
    return {status.st_dev, status.st_ino, status.st_size,
            std::chrono::seconds{status.st_ctim.tv_sec} + std::chrono::nanoseconds{status.st_ctim.tv_nsec}};
}

} // namespace platform
