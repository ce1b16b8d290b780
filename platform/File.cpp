#include "platform/File.h"

#include "platform/Path.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The owner stays only where this process may give files away.
bool takeOverAccess(const FileDescriptor& file, const std::filesystem::path& model) {
    struct stat status {};
    if (::stat(model.c_str(), &status) != 0)
        return errno == ENOENT;
    std::ignore = ::fchown(file.get(), status.st_uid, status.st_gid);
    return ::fchmod(file.get(), status.st_mode & ACCESSPERMS) == 0;
}

bool syncFolder(const std::filesystem::path& file) {
    const std::filesystem::path parent = file.has_parent_path() ? file.parent_path() : ".";
    const FileDescriptor folder{::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    return folder.isOpen() && ::fsync(folder.get()) == 0;
}

} // namespace

bool writeAll(const FileDescriptor& file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = TEMP_FAILURE_RETRY(::write(file.get(), bytes.data(), bytes.size()));
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<OutputFile> OutputFile::open(std::string_view path, WriteMode mode) {
    const bool appends = mode == WriteMode::appendText || mode == WriteMode::appendBinary;
    const int creation = mode == WriteMode::newText ? O_EXCL : appends ? O_APPEND : O_TRUNC;
    FileDescriptor descriptor{::open(nativePath(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | creation, 0666)};
    if (!descriptor.isOpen())
        return std::nullopt;
    const bool isText = mode == WriteMode::replaceText || mode == WriteMode::appendText || mode == WriteMode::newText;
    return OutputFile{std::move(descriptor), isText};
}

bool OutputFile::write(std::string_view bytes) const {
    return isText ? writeAll(descriptor, replaceAll(bytes, "\n", "\r\n")) : writeAll(descriptor, bytes);
}

bool OutputFile::sync() const {
    return ::fsync(descriptor.get()) == 0;
}

std::uint64_t OutputFile::position() const {
    const off_t offset = ::lseek(descriptor.get(), 0, SEEK_CUR);
    return offset < 0 ? 0 : static_cast<std::uint64_t>(offset);
}

std::optional<std::string> readFile(std::string_view path, std::size_t limit) {
    // Opening a pipe without a writer would wait for one.
    const FileDescriptor file{::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat status {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;

    std::string bytes;
    std::array<char, 8192> piece{};
    while (bytes.size() < limit) {
        const ssize_t count =
            TEMP_FAILURE_RETRY(::read(file.get(), piece.data(), std::min(piece.size(), limit - bytes.size())));
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        bytes.append(piece.data(), static_cast<std::size_t>(count));
    }
    return bytes;
}

bool replaceFile(std::string_view path, std::string_view bytes) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::weakly_canonical(nativePath(path), error);
    if (error)
        return false;

    const std::string draft = target.native() + ".tmp";
    ::unlink(draft.c_str());
    const FileDescriptor file{::open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    if (!file.isOpen() || !takeOverAccess(file, target) || !writeAll(file, bytes) || ::fsync(file.get()) != 0 ||
        std::rename(draft.c_str(), target.c_str()) != 0) {
        ::unlink(draft.c_str());
        return false;
    }
    // The new name is on the disk only once its folder is. The content is in place either way, so a failure here
    // changes nothing that a caller could act on.
    syncFolder(target);
    return true;
}

bool syncFolderOf(std::string_view path) {
    return syncFolder(nativePath(path));
}

std::string fromCrLf(std::string_view text) {
    return replaceAll(text, "\r\n", "\n");
}

std::uint64_t fileSize(std::string_view path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(nativePath(path), error);
    return error ? 0 : size;
}

bool fileExists(std::string_view path) {
    return ::access(nativePath(path).c_str(), F_OK) == 0;
}

bool removeFile(std::string_view path) {
    return ::unlink(nativePath(path).c_str()) == 0;
}

bool renameFile(std::string_view from, std::string_view to) {
    return std::rename(nativePath(from).c_str(), nativePath(to).c_str()) == 0;
}

bool copyFile(std::string_view from, std::string_view to) {
    std::error_code error;
    return std::filesystem::copy_file(nativePath(from), nativePath(to),
                                      std::filesystem::copy_options::overwrite_existing, error);
}

bool createFolder(std::string_view path) {
    std::error_code error;
    std::filesystem::create_directory(nativePath(path), error);
    return !error;
}

bool createFolders(std::string_view path) {
    std::error_code error;
    std::filesystem::create_directories(nativePath(path), error);
    return !error;
}

bool removeEmptyFolder(std::string_view path) {
    return ::rmdir(nativePath(path).c_str()) == 0;
}

} // namespace platform
