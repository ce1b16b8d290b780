#include "platform/SharedFile.h"

#include "platform/File.h"
#include "platform/FileDescriptor.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A takeover renames the file at most once while a writer waits for the lock, so a few tries always suffice.
constexpr int maxTries = 8;

// Whether the locked descriptor is still the file under `path`.
bool namesFile(const FileDescriptor& file, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(file.get(), &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// The file under `path`, locked; none when it cannot be had.
FileDescriptor openLocked(const std::string& path, int flags) {
    for (int tries = 0; tries < maxTries; ++tries) {
        FileDescriptor file{::open(path.c_str(), flags | O_CLOEXEC, 0666)};
        if (!file.isOpen() || TEMP_FAILURE_RETRY(::flock(file.get(), LOCK_EX)) != 0)
            return FileDescriptor{};
        if (namesFile(file, path))
            return file;
    }
    return FileDescriptor{};
}

} // namespace

bool appendToSharedFile(std::string_view path, std::string_view text) {
    const FileDescriptor file = openLocked(nativePath(path).native(), O_WRONLY | O_CREAT | O_APPEND);
    return file.isOpen() && writeAll(file, replaceAll(text, "\n", "\r\n"));
}

bool takeOverSharedFile(std::string_view from, std::string_view to) {
    const std::string source = nativePath(from).native();
    const FileDescriptor file = openLocked(source, O_RDONLY);
    if (!file.isOpen() || ::rename(source.c_str(), nativePath(to).c_str()) != 0)
        return false;
    // A writer may have made the new file already; it is then left as it is.
    const FileDescriptor fresh{::open(source.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    return true;
}

} // namespace platform
