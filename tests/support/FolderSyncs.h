#pragma once

#include <filesystem>

// A program that calls these has every fsync pass through here first, so that a test can see which folders were
// synced and can make their syncs, or those of one file, fail. Any other sync of a file goes on unchanged.
namespace test {

// The syncs of the folder so far.
int syncsOfFolder(const std::filesystem::path& folder);

// While set, a sync of any folder fails with EIO, and none reaches the disk.
void failFolderSyncs(bool fail);

// From now on a sync of the file that stands at `file` fails with EIO, and none reaches the disk; an empty path ends
// that.
void failSyncsOfFile(const std::filesystem::path& file);

} // namespace test
