#include "platform/IniCache.h"

#include "platform/File.h"
#include "platform/FileVersion.h"
#include "platform/Path.h"

#include <chrono>
#include <map>
#include <mutex>

#include <sys/stat.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

struct CachedFile {
    FileVersion version;
    std::shared_ptr<const IniDocument> document;
};

std::optional<FileVersion> versionOf(std::string_view path) {
    struct stat status {};
    if (::stat(nativePath(path).c_str(), &status) != 0)
        return std::nullopt;
    return fileVersionOf(status);
}

// File times advance in ticks, so a second edit right after the first may leave the version as it is. A tick is up
// to 10 ms here; a time of whole seconds comes from a file system whose ticks may be one or two seconds long.
bool mayChangeUnnoticed(const FileVersion& version) {
    const bool isCoarse = version.changedAt % 1s == 0ns;
    const auto age = std::chrono::abs(std::chrono::system_clock::now().time_since_epoch() - version.changedAt);
    return age < (isCoarse ? 2s : 20ms);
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

} // namespace platform
