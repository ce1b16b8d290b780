#pragma once

#include <string_view>

// A file that writers of any process append to while one reader takes it over by renaming it. Each step holds an
// exclusive lock of the file (flock) from the moment its descriptor names the file under its path until it is done,
// so an append always lands in the file that the path names, never in one that was renamed away meanwhile.
namespace platform {

// Appends the text, each line feed as CR LF, in one write. False when the file could not be opened, locked or
// written.
bool appendToSharedFile(std::string_view path, std::string_view text);

// Renames `from` to `to` and leaves an empty file at `from`, made only when no writer has made one since. False, with
// nothing renamed, when `from` is missing or cannot be locked or renamed.
bool takeOverSharedFile(std::string_view from, std::string_view to);

} // namespace platform
