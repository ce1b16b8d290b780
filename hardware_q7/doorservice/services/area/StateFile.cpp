#include "hardware_q7/doorservice/services/area/StateFile.h"

#include "platform/File.h"
#include "platform/InPlaceEdit.h"
#include "platform/IniLine.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <array>

#include <fcntl.h>
#include <sys/stat.h>

namespace Q7 {
namespace {

using platform::FileDescriptor;

std::optional<std::string> readAll(const FileDescriptor& file) {
    std::string bytes;
    std::array<char, 65536> piece{};
    for (;;) {
        const ssize_t count = TEMP_FAILURE_RETRY(::read(file.get(), piece.data(), piece.size()));
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return bytes;
        bytes.append(piece.data(), static_cast<std::size_t>(count));
    }
}

} // namespace

StateFile::StateFile(std::string path, const std::string& section) : path{std::move(path)}, entries{section} {
    load();
}

int StateFile::number(std::string_view key, int fallback) {
    const Entry* const entry = currentEntry(key);
    if (!entry)
        return fallback;
    const std::string_view line = std::string_view{content}.substr(entry->lineAt, entry->valueEnd - entry->lineAt);
    const platform::IniLine parsed = platform::parseIniLine(line);
    return parsed.value.empty() ? fallback : static_cast<int>(platform::leadingInteger(parsed.value));
}

bool StateFile::set(std::string_view key, std::string_view value) {
    if (!platform::canBeIniEntry(key, value))
        return false;
    const FileDescriptor lock = platform::lockFolderOf(std::filesystem::weakly_canonical(platform::nativePath(path)));
    if (!lock.isOpen())
        return false;
    currentEntry(key);
    switch (writeInPlace(entries.plan(content, key, value))) {
    case platform::InPlaceWrite::done:
        return true;
    case platform::InPlaceWrite::notInPlace:
        return replaceWhole(key, value);
    case platform::InPlaceWrite::failed:
        break;
    }
    load();
    return false;
}

// The entry as the file holds it now, after reading the file again where it has changed.
const StateFile::Entry* StateFile::currentEntry(std::string_view key) {
    struct stat status {};
    const bool exists = ::stat(platform::nativePath(path).c_str(), &status) == 0;
    if ((exists ? std::optional{platform::fileVersionOf(status)} : std::nullopt) != known)
        load();

    const Entry* found = entries.find(key);
    if (found && !holdsAsKnown(*found)) {
        // Changed within the tick of the file's time, so that its version looks the same.
        load();
        found = entries.find(key);
    }
    return found;
}

void StateFile::load() {
    known.reset();
    content.clear();
    const FileDescriptor file{::open(platform::nativePath(path).c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat status {};
    if (file.isOpen() && ::fstat(file.get(), &status) == 0) {
        if (auto bytes = readAll(file)) {
            content = std::move(*bytes);
            known = platform::fileVersionOf(status);
        }
    }
    entries.index(content);
}

// Whether the file still holds the entry's line, and its line break, where `content` has them.
bool StateFile::holdsAsKnown(const Entry& entry) const {
    const std::size_t end = std::min(entry.valueEnd + entries.lineBreak().size(), content.size());
    std::string bytes(end - entry.lineAt, '\0');
    const FileDescriptor file{::open(platform::nativePath(path).c_str(), O_RDONLY | O_CLOEXEC)};
    return file.isOpen() &&
           ::pread(file.get(), bytes.data(), bytes.size(), static_cast<off_t>(entry.lineAt)) == std::ssize(bytes) &&
           std::string_view{content}.substr(entry.lineAt, bytes.size()) == bytes;
}

// The file's own bytes, written in place where they may be; `content` and the index follow.
platform::InPlaceWrite StateFile::writeInPlace(const platform::ByteEdit& edit) {
    if (!known)
        return platform::InPlaceWrite::notInPlace;
    const FileDescriptor file{::open(platform::nativePath(path).c_str(), O_WRONLY | O_CLOEXEC)};
    if (!file.isOpen())
        return platform::InPlaceWrite::failed;
    const std::size_t oldSize = content.size();
    const platform::InPlaceWrite outcome = platform::writeInPlace(file.get(), content, edit);
    if (outcome != platform::InPlaceWrite::done)
        return outcome;
    if (content.size() != oldSize)
        entries.index(content, oldSize);

    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || std::cmp_not_equal(status.st_size, content.size()))
        load(); // another has written meanwhile
    else
        known = platform::fileVersionOf(status);
    return outcome;
}

// On the bytes as they are now, as the ini writer does it.
bool StateFile::replaceWhole(std::string_view key, std::string_view value) {
    load();
    const platform::ByteEdit edit = entries.plan(content, key, value);
    std::string replaced = content;
    replaced.replace(edit.at, edit.size, edit.text);
    if (!platform::replaceFile(path, replaced)) {
        load();
        return false;
    }
    load();
    return true;
}

} // namespace Q7
