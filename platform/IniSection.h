#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// How one entry of an ini file is set, for every writer of ini files: where a section's entries stand in the file's
// bytes, the change that sets one of them, and the write of that change in place where a kill or a power cut cannot
// tear it.
namespace platform {

// `text` takes the place of `size` bytes from `at` on.
struct ByteEdit {
    std::size_t at;
    std::size_t size;
    std::string text;
};

// Whether a section header or an entry would read back as it is written: no line break anywhere, no `]` in the
// section, and a key that is not empty, holds no `=`, has no blanks at its ends and starts with neither `;` nor `[`.
bool canBeIniSection(std::string_view section);
bool canBeIniEntry(std::string_view key, std::string_view value);

// Where the entries of one section stand in an ini file's bytes. Of a key that stands twice, the first counts, as for
// every reader.
class IniSectionIndex {
public:
    // An entry's line up to its line break, and its value's bytes behind the `=`.
    struct Entry {
        std::size_t lineAt;
        std::size_t valueAt;
        std::size_t valueEnd;
    };

    explicit IniSectionIndex(std::string_view section);

    // Indexes the bytes from `from` on: 0 starts again; anything else is where bytes just appended begin.
    void index(std::string_view content, std::size_t from = 0);

    const Entry* find(std::string_view key) const;
    std::string_view lineBreak() const { return newline; }

    // The change that sets the key in `content`, the bytes last indexed: the old value's bytes; else a new line behind
    // the section's last line that is no comment, or at the end of the file when the section is the file's last;
    // else a new section at the end.
    ByteEdit plan(std::string_view content, std::string_view key, std::string_view value) const;

private:
    std::string section; // as foldedName gives it
    std::string title;
    std::unordered_map<std::string, Entry> entries; // by foldedName
    std::string newline = "\r\n";                   // the file's own
    std::optional<std::size_t> sectionEnd;          // behind the section's last line that is no comment
    bool isSectionLast = false;                     // whether the file's last section header names it
};

enum class InPlaceWrite { done, notInPlace, failed };

// Writes `edit` into the open file `descriptor`, whose bytes are `content`, when a kill or a power cut leaves the old
// bytes or the new: only the bytes that change, and only where they lie within one disk sector. That holds for a
// value within the room of the old one (the rest padded with blanks, which every reader trims) and for bytes
// appended, which are led by blanks up to a sector boundary they would cross; a write torn there leaves the new
// entry whole or missing. On `done`, `content` holds the bytes the file now holds; on anything else it is as it was.
InPlaceWrite writeInPlace(int descriptor, std::string& content, ByteEdit edit);

} // namespace platform
