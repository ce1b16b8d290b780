#pragma once

#include "platform/FileDescriptor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Every path here is in the module's form; see Path.h.
namespace platform {

// In the text modes each line feed is written as CR LF. `newText` opens only a file that it makes itself, so that it
// never truncates one that another writer has just made.
enum class WriteMode { replaceBinary, replaceText, appendText, appendBinary, newText };

// A file open for writing. Nothing is buffered: what `write` has accepted survives a kill of the process.
class OutputFile {
public:
    static std::optional<OutputFile> open(std::string_view path, WriteMode mode);

    // False unless every byte was written.
    bool write(std::string_view bytes) const;

    // Asks the system to put what was written on the disk. False when it could not.
    bool sync() const;

    // The offset behind the last write.
    std::uint64_t position() const;

private:
    OutputFile(FileDescriptor descriptor, bool isText) : descriptor{std::move(descriptor)}, isText{isText} {}

    FileDescriptor descriptor;
    bool isText;
};

// Writes every byte, however many calls that takes. False when a write fails.
bool writeAll(const FileDescriptor& file, std::string_view bytes);

// All bytes of the file as they stand, or its first `limit` bytes; nothing when it cannot be opened or read to its
// end (or that far), or is no regular file.
std::optional<std::string> readFile(std::string_view path, std::size_t limit = std::string::npos);

// Writes, syncs, renames and syncs the folder, so that a crash leaves the old content or the new. The file keeps its
// permissions, and a link to it stays a link. False when the old content is still in place. Calls for one file must
// not overlap.
bool replaceFile(std::string_view path, std::string_view bytes);

// Puts the folder's entry for the file on the disk, which a file just made needs to survive a crash. False when
// the folder could not be opened or synced.
bool syncFolderOf(std::string_view path);

// The text with each CR LF as one line feed.
std::string fromCrLf(std::string_view text);

// 0 also when there is no such file.
std::uint64_t fileSize(std::string_view path);

bool fileExists(std::string_view path);
bool removeFile(std::string_view path);
bool renameFile(std::string_view from, std::string_view to);

// Replaces a file that `to` names.
bool copyFile(std::string_view from, std::string_view to);

// True when the folder is there afterwards.
bool createFolder(std::string_view path);
// The same, making each missing folder on the way.
bool createFolders(std::string_view path);
// Only a folder that holds nothing; true when it is gone.
bool removeEmptyFolder(std::string_view path);

} // namespace platform
