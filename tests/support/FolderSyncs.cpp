#include "tests/support/FolderSyncs.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test {
namespace {

using FileId = std::pair<dev_t, ino_t>;

struct Syncs {
    std::mutex lock;
    std::map<FileId, int> folders;       // guarded by `lock`
    std::optional<FileId> failingFile{}; // guarded by `lock`
    std::atomic<bool> failing = false;
};

Syncs& syncs() {
    static Syncs shared;
    return shared;
}

} // namespace

int syncsOfFolder(const std::filesystem::path& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return 0;
    Syncs& all = syncs();
    const std::lock_guard guard{all.lock};
    const auto found = all.folders.find({status.st_dev, status.st_ino});
    return found == all.folders.end() ? 0 : found->second;
}

void failFolderSyncs(bool fail) {
    syncs().failing = fail;
}

void failSyncsOfFile(const std::filesystem::path& file) {
    struct stat status {};
    const bool found = !file.empty() && ::stat(file.c_str(), &status) == 0;
    Syncs& all = syncs();
    const std::lock_guard guard{all.lock};
    all.failingFile = found ? std::optional{FileId{status.st_dev, status.st_ino}} : std::nullopt;
}

} // namespace test

// Takes the place of the C library's for the whole program, the libraries that it loads included. The C library's
// declaration names its parameter with a name reserved to it.
extern "C" int fsync(int descriptor) { // NOLINT(readability-inconsistent-declaration-parameter-name)
    struct stat status {};
    if (::fstat(descriptor, &status) == 0) {
        test::Syncs& all = test::syncs();
        const test::FileId id{status.st_dev, status.st_ino};
        const bool isFolder = S_ISDIR(status.st_mode);
        const std::lock_guard guard{all.lock};
        if ((isFolder && all.failing) || all.failingFile == id) {
            errno = EIO;
            return -1;
        }
        if (isFolder)
            ++all.folders[id];
    }
    return static_cast<int>(::syscall(SYS_fsync, descriptor));
}
