#include "platform/IniSection.h"

#include "platform/InPlaceEdit.h"
#include "platform/IniLine.h"
#include "platform/Text.h"

#include <algorithm>
#include <utility>

#include <unistd.h>

namespace platform {
namespace {

bool holdsAnyOf(std::string_view text, std::string_view characters) {
    return split(text, characters).size() > 1;
}

} // namespace

bool canBeIniSection(std::string_view section) {
    return !holdsAnyOf(section, "\r\n]");
}

bool canBeIniEntry(std::string_view key, std::string_view value) {
    return !key.empty() && trimText(key) == key && !holdsAnyOf(key, "\r\n=") && !key.starts_with(';') &&
           !key.starts_with('[') && !holdsAnyOf(value, "\r\n");
}

IniSectionIndex::IniSectionIndex(std::string_view section)
    : section{foldedName(section)}, title{'[' + std::string{section} + ']'} {}

void IniSectionIndex::index(std::string_view content, std::size_t from) {
    if (from == 0) {
        entries.clear();
        sectionEnd.reset();
        isSectionLast = false;
        newline = content.find('\n') != std::string_view::npos && content.find('\r') == std::string_view::npos ? "\n"
                                                                                                               : "\r\n";
    }
    bool isInSection = isSectionLast;
    for (std::string_view text : split(content.substr(from), "\n")) {
        text.remove_suffix(text.ends_with('\r') ? 1 : 0);
        const IniLine line = parseIniLine(text);
        if (line.kind == IniLine::Kind::section)
            isInSection = line.name == section;
        if (!isInSection || line.kind == IniLine::Kind::other)
            continue;
        const auto at = static_cast<std::size_t>(text.data() - content.data());
        sectionEnd = at + text.size();
        if (line.kind == IniLine::Kind::entry)
            entries.try_emplace(line.name, Entry{at, at + text.find('=') + 1, at + text.size()});
    }
    isSectionLast = isInSection;
}

const IniSectionIndex::Entry* IniSectionIndex::find(std::string_view key) const {
    const auto found = entries.find(foldedName(key));
    return found == entries.end() ? nullptr : &found->second;
}

ByteEdit IniSectionIndex::plan(std::string_view content, std::string_view key, std::string_view value) const {
    if (const Entry* const entry = find(key))
        return {entry->valueAt, entry->valueEnd - entry->valueAt, std::string{value}};
    const std::string entry = std::string{key} + '=' + std::string{value};
    const std::string lineEnd = content.empty() || content.ends_with('\n') ? "" : newline;
    if (isSectionLast)
        return {content.size(), 0, lineEnd + entry + newline};
    if (sectionEnd)
        return {*sectionEnd, 0, newline + entry};
    return {content.size(), 0, lineEnd + title + newline + entry + newline};
}

// Blanks that lead appended bytes trail the file's last line or lead the new one, and every reader trims them. A
// write torn at the sector boundary leaves blanks or zeros behind them: zeros trail the last line's value, which
// still reads as before, or lead the new key, which then matches nothing that is looked up.
InPlaceWrite writeInPlace(int descriptor, std::string& content, ByteEdit edit) {
    const bool isAppend = edit.size == 0 && edit.at == content.size();
    if (!isAppend && edit.text.size() > edit.size)
        return InPlaceWrite::notInPlace;
    edit.text.resize(std::max(edit.size, edit.text.size()), ' ');

    std::size_t first = 0;
    std::size_t end = edit.text.size();
    if (isAppend && !staysInOneSector(edit.at, end)) {
        const std::size_t blanks = sectorSize - edit.at % sectorSize;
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
            return InPlaceWrite::done;
    }
    if (!staysInOneSector(edit.at + first, end - first))
        return InPlaceWrite::notInPlace;

    const std::size_t from = isAppend ? 0 : first; // the blanks too
    const std::size_t count = end - from;
    if (std::cmp_not_equal(::pwrite(descriptor, edit.text.data() + from, count, static_cast<off_t>(edit.at + from)),
                           count))
        return InPlaceWrite::failed;
    content.replace(edit.at, edit.size, edit.text);
    return InPlaceWrite::done;
}

} // namespace platform
