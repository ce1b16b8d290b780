#include "platform/IniWriter.h"

#include "platform/File.h"
#include "platform/InPlaceEdit.h"
#include "platform/IniSection.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <cerrno>

#include <fcntl.h>

namespace platform {

bool isPlainIniValue(std::string_view text) {
    return isPlainName(text) && split(text, "=;[]").size() == 1;
}

bool writeIniValue(std::string_view path, std::string_view section, std::string_view key, std::string_view value) {
    if (!canBeIniSection(section) || !canBeIniEntry(key, value))
        return false;

    const std::filesystem::path native = nativePath(path);
    // The folder of the file itself, where a replacement is drafted, also when `path` is a link to it.
    const FileDescriptor lock = lockFolderOf(std::filesystem::weakly_canonical(native));
    if (!lock.isOpen())
        return false; // unlocked, another writer's replacement could undo this one
    IniSectionIndex entries{section};
    const FileDescriptor file{::open(native.c_str(), O_WRONLY | O_CLOEXEC)};
    if (!file.isOpen())
        return errno == ENOENT && replaceFile(path, entries.plan("", key, value).text);
    auto content = readFile(path);
    if (!content)
        return false;

    entries.index(*content);
    const ByteEdit edit = entries.plan(*content, key, value);
    switch (writeInPlace(file.get(), *content, edit)) {
    case InPlaceWrite::done:
        return true;
    case InPlaceWrite::notInPlace:
        return replaceFile(path, content->replace(edit.at, edit.size, edit.text));
    case InPlaceWrite::failed:
        break;
    }
    return false;
}

} // namespace platform
