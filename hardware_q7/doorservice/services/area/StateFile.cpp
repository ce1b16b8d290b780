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

bool holdsAnyOf(std::string_view text, std::string_view characters) {
    return platform::split(text, characters).size() > 1;
}

// What would read back as another entry, as none, or under another key.
bool canBeWritten(std::string_view key, std::string_view value) {
    return !key.empty() && platform::trimText(key) == key && !holdsAnyOf(key, "\r\n=") && !key.starts_with(';') &&
           !key.starts_with('[') && !holdsAnyOf(value, "\r\n");
}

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

StateFile::StateFile(std::string path, const std::string& section)
    : path{std::move(path)}, section{platform::foldedName(section)}, sectionTitle{'[' + section + ']'} {
    load();
}

StateFile::Version StateFile::versionOf(const struct stat& status) {
    return {status.st_dev, status.st_ino, status.st_size, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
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
    if (!canBeWritten(key, value))
        return false;
    const FileDescriptor lock = platform::lockFolderOf(std::filesystem::weakly_canonical(platform::nativePath(path)));
    if (!lock.isOpen())
        return false;
    currentEntry(key);
    switch (writeInPlace(plan(key, value))) {
    case Outcome::done:
        return true;
    case Outcome::notInPlace:
        return replaceWhole(key, value);
    case Outcome::failed:
        break;
    }
    load();
    return false;
}

// The entry as the file holds it now, after reading the file again where it has changed.
const StateFile::Entry* StateFile::currentEntry(std::string_view key) {
    struct stat status {};
    const bool exists = ::stat(platform::nativePath(path).c_str(), &status) == 0;
    if ((exists ? std::optional{versionOf(status)} : std::nullopt) != known)
        load();

    const std::string name = platform::foldedName(key);
    auto found = entries.find(name);
    if (found != entries.end() && !holdsAsKnown(found->second)) {
        // Changed within the tick of the file's time, so that its version looks the same.
        load();
        found = entries.find(name);
    }
    return found == entries.end() ? nullptr : &found->second;
}

void StateFile::load() {
    known.reset();
    content.clear();
    const FileDescriptor file{::open(platform::nativePath(path).c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat status {};
    if (file.isOpen() && ::fstat(file.get(), &status) == 0) {
        if (auto bytes = readAll(file)) {
            content = std::move(*bytes);
            known = versionOf(status);
        }
    }
    lineBreak = content.find('\n') != std::string::npos && content.find('\r') == std::string::npos ? "\n" : "\r\n";
    index(0);
}

// Indexes the lines from `from` on, which is 0 or the start of bytes just appended.
void StateFile::index(std::size_t from) {
    if (from == 0) {
        entries.clear();
        sectionEnd.reset();
        isSectionLast = false;
    }
    bool isInSection = isSectionLast;
    for (std::string_view text : platform::split(std::string_view{content}.substr(from), "\n")) {
        text.remove_suffix(text.ends_with('\r') ? 1 : 0);
        const platform::IniLine line = platform::parseIniLine(text);
        if (line.kind == platform::IniLine::Kind::section)
            isInSection = line.name == section;
        if (!isInSection || line.kind == platform::IniLine::Kind::other)
            continue;
        const auto at = static_cast<std::size_t>(text.data() - content.data());
        sectionEnd = at + text.size();
        if (line.kind == platform::IniLine::Kind::entry)
            entries.try_emplace(line.name, Entry{at, at + text.find('=') + 1, at + text.size()});
    }
    isSectionLast = isInSection;
}

// Whether the file still holds the entry's line, and its line break, where `content` has them.
bool StateFile::holdsAsKnown(const Entry& entry) const {
    const std::size_t end = std::min(entry.valueEnd + lineBreak.size(), content.size());
    std::string bytes(end - entry.lineAt, '\0');
    const FileDescriptor file{::open(platform::nativePath(path).c_str(), O_RDONLY | O_CLOEXEC)};
    return file.isOpen() &&
           ::pread(file.get(), bytes.data(), bytes.size(), static_cast<off_t>(entry.lineAt)) == std::ssize(bytes) &&
           std::string_view{content}.substr(entry.lineAt, bytes.size()) == bytes;
}

// The change that the ini writer would make, but with a new entry at the end of a file whose last section is ours.
StateFile::Edit StateFile::plan(std::string_view key, std::string_view value) const {
    if (const auto found = entries.find(platform::foldedName(key)); found != entries.end())
        return {found->second.valueAt, found->second.valueEnd - found->second.valueAt, std::string{value}};
    const std::string entry = std::string{key} + '=' + std::string{value};
    const std::string lineEnd = content.empty() || content.ends_with('\n') ? "" : lineBreak;
    if (isSectionLast)
        return {content.size(), 0, lineEnd + entry + lineBreak};
    if (sectionEnd)
        return {*sectionEnd, 0, lineBreak + entry};
    return {content.size(), 0, lineEnd + sectionTitle + lineBreak + entry + lineBreak};
}

// Writes only the bytes that change, when they lie within one sector: a value in the room of the old one, or bytes
// appended. Appended bytes that would cross a sector boundary are led by blanks up to it; they trail the last line or
// lead the new one, and every reader trims them. A write torn at the boundary leaves the new entry whole or missing,
// behind blanks or zeros. Zeros trail the last line's value, which still reads as before, or lead the new key, which
// then matches no card.
StateFile::Outcome StateFile::writeInPlace(Edit edit) {
    const bool isAppend = edit.size == 0 && edit.at == content.size();
    if (!known || (!isAppend && edit.text.size() > edit.size))
        return Outcome::notInPlace;
    edit.text.resize(std::max(edit.size, edit.text.size()), ' ');

    std::size_t first = 0;
    std::size_t end = edit.text.size();
    if (isAppend && !platform::staysInOneSector(edit.at, end)) {
        const std::size_t blanks = platform::sectorSize - edit.at % platform::sectorSize;
        edit.text.insert(0, blanks, ' ');
        first = blanks;
        end = edit.text.size();
    }
    if (!isAppend) {
        const std::string_view old = std::string_view{content}.substr(edit.at, edit.size);
        while (first < end && old[first] == edit.text[first])
            ++first;
        while (end > first && old[end - 1] == edit.text[end - 1])
            --end;
        if (first == end)
            return Outcome::done;
    }
    if (!platform::staysInOneSector(edit.at + first, end - first))
        return Outcome::notInPlace;

    const std::size_t from = isAppend ? 0 : first; // the blanks too
    const FileDescriptor file{::open(platform::nativePath(path).c_str(), O_WRONLY | O_CLOEXEC)};
    const auto count = static_cast<ssize_t>(end - from);
    if (!file.isOpen() ||
        ::pwrite(file.get(), edit.text.data() + from, end - from, static_cast<off_t>(edit.at + from)) != count)
        return Outcome::failed;
    content.replace(edit.at, edit.size, edit.text);
    if (isAppend)
        index(edit.at);

    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || std::cmp_not_equal(status.st_size, content.size()))
        load(); // another has written meanwhile
    else
        known = versionOf(status);
    return Outcome::done;
}

// On the bytes as they are now, as the ini writer does it.
bool StateFile::replaceWhole(std::string_view key, std::string_view value) {
    load();
    const Edit edit = plan(key, value);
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
