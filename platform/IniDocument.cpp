#include "platform/IniDocument.h"

#include "platform/Text.h"

namespace platform {
namespace {

std::string foldedName(std::string_view name) {
    return toLowerAscii(trimText(name));
}

std::string_view unquoted(std::string_view value) {
    const bool isQuoted =
        value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'');
    return isQuoted ? value.substr(1, value.size() - 2) : value;
}

} // namespace

IniDocument::IniDocument(std::string_view content) {
    Section* section = nullptr;
    for (std::string_view line : split(content, "\n")) {
        line = trimText(line);
        if (line.starts_with(';'))
            continue;
        if (line.starts_with('[')) {
            section = &sections[foldedName(split(line.substr(1), "]").front())];
        } else if (const std::size_t equals = line.find('='); section && equals != std::string_view::npos) {
            section->try_emplace(foldedName(line.substr(0, equals)), unquoted(trimText(line.substr(equals + 1))));
        }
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
