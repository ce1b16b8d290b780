#pragma once

#include "platform/FileVersion.h"
#include "platform/IniSection.h"

#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace Q7 {

// One section of an ini file that its owner reads and writes often, at a cost that does not grow with the file.
//
// The file stays an ini file that any reader takes as before, and a kill at any moment leaves it whole. The object
// keeps the file's bytes and an index of the section's entries. Each call costs a stat, and the read of the one
// line that it uses; a file that someone else has changed meanwhile is read again first. A change that fits the
// bytes of the old value is made in place (the rest padded with blanks, which every reader trims) while the bytes
// that change lie within one disk sector. A new entry is appended in place when the section is the file's last; one
// that would cross a sector boundary is led by blanks up to it, so that the entry lies within one sector. Any other
// change replaces the file.
//
// A write holds the folder's lock that the ini writer takes too, so no other write of that kind comes between its
// look at the file and its change, and fails when it cannot take the lock; a change made by any other means is
// noticed at the next call. For one thread at a time.
class StateFile {
public:
    // `path` in the module's form.
    StateFile(std::string path, const std::string& section);

    // What kspGetPrivateProfileInt gives for the key.
    int number(std::string_view key, int fallback);

    // Sets the key's value, adding the entry, the section or the file where it is missing. False, with the file as it
    // was, when it could not be written, or the key or value could not be read back as they are.
    bool set(std::string_view key, std::string_view value);

private:
    using Entry = platform::IniSectionIndex::Entry;

    const Entry* currentEntry(std::string_view key);
    void load();
    bool holdsAsKnown(const Entry& entry) const;
    platform::InPlaceWrite writeInPlace(const platform::ByteEdit& edit);
    bool replaceWhole(std::string_view key, std::string_view value);

    const std::string path;

    std::optional<platform::FileVersion> known; // of the file whose bytes `content` holds; none for a missing file
    std::string content;
    platform::IniSectionIndex entries; // of `content`
};

} // namespace Q7
