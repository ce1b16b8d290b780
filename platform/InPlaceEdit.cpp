#include "platform/InPlaceEdit.h"

#include <fcntl.h>
#include <sys/file.h>

namespace platform {

FileDescriptor lockFolderOf(const std::filesystem::path& file) {
    FileDescriptor folder{::open(("." / file).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    TEMP_FAILURE_RETRY(::flock(folder.get(), LOCK_EX));
    return folder;
}

} // namespace platform
