#include "platform/File.h"

#include "platform/Path.h"

#include <array>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>

namespace platform {
namespace {

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string replaced;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
        replaced.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return replaced.append(text);
}

bool writeAll(const FileDescriptor& file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = TEMP_FAILURE_RETRY(::write(file.get(), bytes.data(), bytes.size()));
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::optional<OutputFile> OutputFile::open(std::string_view path, WriteMode mode) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == WriteMode::appendText ? O_APPEND : O_TRUNC);
    FileDescriptor descriptor{::open(nativePath(path).c_str(), flags, 0666)};
    if (!descriptor.isOpen())
        return std::nullopt;
    return OutputFile{std::move(descriptor), mode != WriteMode::replaceBinary};
}

bool OutputFile::write(std::string_view bytes) const {
    return isText ? writeAll(descriptor, replaceAll(bytes, "\n", "\r\n")) : writeAll(descriptor, bytes);
}

std::uint64_t OutputFile::position() const {
    const off_t offset = ::lseek(descriptor.get(), 0, SEEK_CUR);
    return offset < 0 ? 0 : static_cast<std::uint64_t>(offset);
}

std::optional<std::string> readFile(std::string_view path) {
    const FileDescriptor file{::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC)};
    if (!file.isOpen())
        return std::nullopt;

    std::string bytes;
    std::array<char, 8192> piece{};
    for (;;) {
        const ssize_t count = TEMP_FAILURE_RETRY(::read(file.get(), piece.data(), piece.size()));
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return bytes;
        bytes.append(piece.data(), static_cast<std::size_t>(count));
    }
}

std::string fromCrLf(std::string_view text) {
    return replaceAll(text, "\r\n", "\n");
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

bool createFolder(std::string_view path) {
    std::error_code error;
    std::filesystem::create_directory(nativePath(path), error);
    return !error;
}

} // namespace platform
