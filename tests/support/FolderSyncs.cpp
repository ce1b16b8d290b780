#include "tests/support/FolderSyncs.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test {
namespace {

using FileId = std::pair<dev_t, ino_t>;

struct Syncs {
    std::mutex lock;
    std::map<FileId, int> folders; // guarded by `lock`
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

} // namespace test

// Takes the place of the C library's for the whole program, the libraries that it loads included.
extern "C" int fsync(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        test::Syncs& all = test::syncs();
        if (all.failing) {
            errno = EIO;
            return -1;
        }
        const std::lock_guard guard{all.lock};
        ++all.folders[{status.st_dev, status.st_ino}];
    }
    return static_cast<int>(::syscall(SYS_fsync, descriptor));
}
