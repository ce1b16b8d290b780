#include "platform/IniWriter.h"

#include "platform/File.h"
#include "platform/InPlaceEdit.h"
#include "platform/IniLine.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <cerrno>

#include <fcntl.h>

namespace platform {
namespace {

constexpr auto npos = std::string_view::npos;

// `text` takes the place of `size` bytes from `at` on.
struct Edit {
    std::size_t at;
    std::size_t size;
    std::string text;
};

Edit planEdit(std::string_view content, std::string_view section, std::string_view key, std::string_view value) {
    const std::string sectionName = foldedName(section);
    const std::string keyName = foldedName(key);
    bool isInSection = false;
    std::size_t sectionEnd = npos; // the end of its last line that is no comment, before the line break
    for (std::string_view text : split(content, "\n")) {
        text.remove_suffix(text.ends_with('\r') ? 1 : 0);
        const IniLine line = parseIniLine(text);
        if (line.kind == IniLine::Kind::section)
            isInSection = line.name == sectionName;
        if (!isInSection || line.kind == IniLine::Kind::other)
            continue;

        sectionEnd = static_cast<std::size_t>(text.data() - content.data()) + text.size();
        if (line.kind == IniLine::Kind::entry && line.name == keyName) {
            const std::size_t room = text.size() - text.find('=') - 1;
            return {sectionEnd - room, room, std::string{value}};
        }
    }

    const std::string lineBreak = content.find('\n') != npos && content.find('\r') == npos ? "\n" : "\r\n";
    const std::string entry = lineBreak + std::string{key} + '=' + std::string{value};
    if (sectionEnd != npos)
        return {sectionEnd, 0, entry};
    const std::string header = (content.empty() || content.ends_with('\n') ? "" : lineBreak) + '[';
    return {content.size(), 0, header + std::string{section} + ']' + entry + lineBreak};
}

bool canBeMadeInPlace(const Edit& edit) {
    return edit.text.size() <= edit.size && staysInOneSector(edit.at, edit.size);
}

bool holdsAnyOf(std::string_view text, std::string_view characters) {
    return split(text, characters).size() > 1;
}

// What would read back as another entry, or as none.
bool canBeWritten(std::string_view section, std::string_view key, std::string_view value) {
    return !holdsAnyOf(section, "\r\n]") && !holdsAnyOf(key, "\r\n=") && !key.starts_with(';') &&
           !key.starts_with('[') && !holdsAnyOf(value, "\r\n");
}

} // namespace

bool isPlainIniValue(std::string_view text) {
    return isPlainName(text) && !holdsAnyOf(text, "=;[]");
}

bool writeIniValue(std::string_view path, std::string_view section, std::string_view key, std::string_view value) {
    if (!canBeWritten(section, key, value))
        return false;

    const std::filesystem::path native = nativePath(path);
    // The folder of the file itself, where a replacement is drafted, also when `path` is a link to it.
    const FileDescriptor lock = lockFolderOf(std::filesystem::weakly_canonical(native));
    if (!lock.isOpen())
        return false; // unlocked, another writer's replacement could undo this one
    const FileDescriptor file{::open(native.c_str(), O_WRONLY | O_CLOEXEC)};
    if (!file.isOpen())
        return errno == ENOENT && replaceFile(path, planEdit("", section, key, value).text);
    auto content = readFile(path);
    if (!content)
        return false;

    Edit edit = planEdit(*content, section, key, value);
    if (!canBeMadeInPlace(edit))
        return replaceFile(path, content->replace(edit.at, edit.size, edit.text));
    edit.text.resize(edit.size, ' ');
    return std::cmp_equal(::pwrite(file.get(), edit.text.data(), edit.size, static_cast<off_t>(edit.at)), edit.size);
}

} // namespace platform
