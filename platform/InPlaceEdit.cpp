#include "platform/InPlaceEdit.h"

#include <fcntl.h>
#include <sys/file.h>

namespace platform {

FileDescriptor lockFolderOf(const std::filesystem::path& file) {
    FileDescriptor folder{::open(("." / file).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!folder.isOpen() || TEMP_FAILURE_RETRY(::flock(folder.get(), LOCK_EX)) != 0)
        return FileDescriptor{};
    return folder;
}

} // namespace platform
