#include "platform/IniDocument.h"

#include "platform/IniLine.h"
#include "platform/Text.h"

namespace platform {

IniDocument::IniDocument(std::string_view content) {
    Section* section = nullptr;
    for (const std::string_view text : split(content, "\n")) {
        IniLine line = parseIniLine(text);
        if (line.kind == IniLine::Kind::section)
            section = &sections[line.name];
        else if (line.kind == IniLine::Kind::entry && section)
            section->try_emplace(std::move(line.name), line.value);
    }
}

bool IniDocument::hasSection(std::string_view section) const {
    return sections.contains(foldedName(section));
}

std::optional<std::string_view> IniDocument::find(std::string_view section, std::string_view key) const {
    const auto entries = sections.find(foldedName(section));
    if (entries == sections.end())
        return std::nullopt;
    const auto entry = entries->second.find(foldedName(key));
    if (entry == entries->second.end())
        return std::nullopt;
    return entry->second;
}

} // namespace platform
