#include "platform/IniCache.h"

#include "platform/File.h"
#include "platform/Path.h"

#include <chrono>
#include <map>
#include <mutex>

#include <sys/stat.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::chrono::nanoseconds changedAt{};

    bool operator==(const FileVersion&) const = default;
};

struct CachedFile {
    FileVersion version;
    std::shared_ptr<const IniDocument> document;
};

std::optional<FileVersion> versionOf(std::string_view path) {
    struct stat status {};
    if (::stat(nativePath(path).c_str(), &status) != 0)
        return std::nullopt;
    return FileVersion{status.st_dev, status.st_ino, status.st_size,
                       std::chrono::seconds{status.st_ctim.tv_sec} + std::chrono::nanoseconds{status.st_ctim.tv_nsec}};
}

// File times advance in ticks of up to 10 ms, so a second edit right after the first may leave the version as it is.
bool mayChangeUnnoticed(const FileVersion& version) {
    return std::chrono::abs(std::chrono::system_clock::now().time_since_epoch() - version.changedAt) < 20ms;
}

const auto emptyDocument = std::make_shared<const IniDocument>();

std::mutex cacheLock; // guards `cache`
std::map<std::string, CachedFile, std::less<>> cache;

} // namespace

std::shared_ptr<const IniDocument> readIni(std::string_view path) {
    const auto version = versionOf(path);
    if (!version)
        return emptyDocument;

    const std::lock_guard guard{cacheLock};
    if (const auto cached = cache.find(path); cached != cache.end() && cached->second.version == *version)
        return cached->second.document;

    const bool isSettled = !mayChangeUnnoticed(*version);
    const auto content = readFile(path);
    if (!content)
        return emptyDocument;
    auto document = std::make_shared<const IniDocument>(*content);
    if (isSettled)
        cache.insert_or_assign(std::string{path}, CachedFile{*version, document});
    return document;
}

void forgetIni(std::string_view path) {
    const std::lock_guard guard{cacheLock};
    if (const auto cached = cache.find(path); cached != cache.end())
        cache.erase(cached);
}

} // namespace platform
