#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

// The content of an ini file. Names match in any case and the first match wins. A value loses the blanks and
// one pair of quotes around it. ";" starts a comment only at the start of a line.
class IniDocument {
public:
    explicit IniDocument(std::string_view content = {});

    std::size_t sectionCount() const { return sections.size(); }
    bool hasSection(std::string_view section) const;

    // The value lives as long as the document.
    std::optional<std::string_view> find(std::string_view section, std::string_view key) const;

private:
    using Section = std::unordered_map<std::string, std::string>;

    std::unordered_map<std::string, Section> sections; // all names in lower case
};

} // namespace platform
