#pragma once

#include "platform/FileDescriptor.h"

#include <cstdint>
#include <filesystem>

// What the writers of files that must stay whole share: a kill or a power cut at any moment leaves either the old
// content or the new.
namespace platform {

constexpr std::uint64_t sectorSize = 512;

// Neither a kill nor a power cut tears a write that stays within one disk sector, so such a write may change a file
// in place; any larger change replaces the file (replaceFile).
constexpr bool staysInOneSector(std::uint64_t at, std::uint64_t size) {
    return size == 0 || at / sectorSize == (at + size - 1) / sectorSize;
}

// The writers of a folder's files take turns under this lock, which belongs to the folder because a file may be
// replaced. It ends with the descriptor, which is not open when the lock could not be taken. A process must not take
// it twice at once: the second would wait for ever.
FileDescriptor lockFolderOf(const std::filesystem::path& file);

} // namespace platform
