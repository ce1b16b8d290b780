#include "hardware_q7/doorservice/services/rights/SyncRightManager.h"

#include "hardware_q7/doorservice/utility/FileData.h"
#include "hardware_q7/doorservice/utility/RightSyncFiles.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/SiteKeys.h"
#include "host/TQString.h"
#include "platform/Path.h"

#include <tuple>
#include <utility>

namespace Q7 {
namespace {

// Not 0: card numbers without a comma keep only their low 24 bits.
const ReadOnce<int> force3byteCard{IniFile::local, "options", "force-3byte-card", 0};
// Not 0: the card words of each right are scrambled with it.
const ReadOnce<int> cardScrambleCode{IniFile::local, "options", "code", 0};

// A controller that asks again this soon after a reply is still storing it.
constexpr std::int64_t holdSeconds = 10;
// A full batch cannot have been stored this soon after its reply; the controller is sent it again.
constexpr std::int64_t fastestFullStore = 3;

constexpr std::size_t requestFields = 3;
constexpr std::size_t resultFields = 4;
constexpr std::size_t lateOutcomeField = 4;
constexpr std::size_t outcomeField = 3;

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(platform::now().time_since_epoch()).count();
}

RightParsing rightParsing() {
    return {force3byteCard.get() != 0, {static_cast<std::uint32_t>(cardScrambleCode.get()), &scrambleTable()}};
}

// The serial in field 0, when the text has enough fields and the serial may name files.
std::optional<std::string> serialOf(std::string_view text, std::size_t fieldsNeeded) {
    const auto fields = platform::split(text, "|");
    if (fields.size() < fieldsNeeded || !platform::isPlainName(fields[0]))
        return std::nullopt;
    return std::string{fields[0]};
}

// The content of a file that may be missing; nothing when one is there but cannot be read.
std::optional<std::string> contentOf(const std::string& path) {
    if (!platform::fileExists(path))
        return std::string{};
    return platform::readFile(path);
}

std::string withCrLf(std::string_view text) {
    return platform::replaceAll(text, "\n", "\r\n");
}

// Leaves `kept`, and whatever has been appended behind the first `loadedSize` bytes since they were read.
void rewriteProcessing(const std::string& serial, std::string_view kept, std::uint64_t loadedSize) {
    const std::string path = syncProcessingPath(serial);
    const auto current = contentOf(path);
    if (!current) {
        serviceLog("权限同步：读取文件失败，文件名=%s\n", path.c_str());
        return;
    }
    const std::string late = current->substr(std::min<std::uint64_t>(loadedSize, current->size()));
    const std::string content = withCrLf(kept) + late;
    if (content != *current && !platform::replaceFile(path, content))
        serviceLog("写文本文件数据失败，文件名=%s\n", path.c_str());
}

// The log's name without ".txt", which writeNewTextFile adds, with a number before it where the name is taken.
std::string syncLogPath(const std::string& serial) {
    const std::string folder = std::string{rightSyncFolder} + "\\log";
    platform::createFolders(folder);
    return folder + "\\" + serial + "-日志" + host::TQString::GetTimeString(platform::now(), "%Y%m%d%H%M%S");
}

} // namespace

SyncRightManager& SyncRightManager::instance() {
    static SyncRightManager manager;
    return manager;
}

SyncRequestResult SyncRightManager::handleSyncRequest(std::string_view text) {
    const std::lock_guard guard{lock};
    const auto serial = serialOf(text, requestFields);
    if (!serial) {
        serviceLog("本次同步权限参数错误\n");
        return {-1, {}};
    }
    SyncEntry& entry = entryFor(*serial);
    const Load loaded = loadPendingRights(*serial, entry);
    if (loaded == Load::ready)
        return buildSyncReply(entry);

    serviceLog("本次同步权限没有数据或者出现错误\n");
    if (loaded != Load::unreadable)
        logSyncResult(*serial, entry, true); // the unreadable and blank lines leave the processing file
    dropIfIdle(*serial);
    return {loaded == Load::nothing ? 0 : -1, {}};
}

SyncRightManager::Load SyncRightManager::loadPendingRights(const std::string& serial, SyncEntry& entry) {
    if (!entry.batch.rights.empty())
        return Load::ready;

    const std::string processing = syncProcessingPath(serial);
    auto content = contentOf(processing);
    const bool moves = content && content->empty() && platform::fileSize(syncPendingPath(serial)) > 0;
    if (moves) {
        takeOverPendingRights(serial);
        content = contentOf(processing);
    }
    if (!content) {
        // Its lines are still to be handed out; taken for empty, they would be overwritten.
        serviceLog("权限同步：读取文件失败，文件名=%s\n", processing.c_str());
        return Load::unreadable;
    }
    entry.loadedSize = content->size();
    if (moves && content->empty())
        return Load::movedEmpty;

    entry.batch = readSyncBatch(platform::fromCrLf(*content), rightParsing());
    if (!entry.batch.rights.empty())
        return Load::ready;
    return entry.batch.rejectedLines.empty() ? Load::nothing : Load::onlyRejected;
}

SyncRequestResult SyncRightManager::buildSyncReply(SyncEntry& entry) {
    const std::int64_t now = nowSeconds();
    if (entry.lastReplyTime != 0 && now < entry.lastReplyTime + holdSeconds) {
        serviceLog("本次同步权限被忽略\n");
        return {-1, {}};
    }
    OwnedBytes reply = syncReply(entry.batch.rights);
    serviceLog("本次同步的权限数量=%zu\n", entry.batch.rights.size());
    entry.lastReplyTime = now;
    return {static_cast<int>(reply.size()), std::move(reply)};
}

int SyncRightManager::handleSyncResult(std::string_view text) {
    const std::lock_guard guard{lock};
    const auto serial = serialOf(text, resultFields);
    if (!serial)
        return -1;
    const auto found = entries.find(*serial);
    if (found == entries.end())
        return -1;
    SyncEntry& entry = found->second;

    const auto fields = platform::split(text, "|");
    const bool stored = fields[fields.size() > lateOutcomeField ? lateOutcomeField : outcomeField] == "0";
    const std::int64_t repliedAt = std::exchange(entry.lastReplyTime, 0);
    const bool isTooFast = stored && entry.batch.rights.size() >= maxSyncReplyItems &&
                           nowSeconds() <= repliedAt + fastestFullStore; // then handed out again at the next request
    const int result = entry.batch.rights.empty() || isTooFast ? -1 : logSyncResult(*serial, entry, stored);
    dropIfIdle(*serial);
    return result;
}

int SyncRightManager::logSyncResult(const std::string& serial, SyncEntry& entry, bool stored) {
    if (stored) {
        rewriteProcessing(serial, remainingText(entry.batch), entry.loadedSize);
        if (const std::string log = syncLogText(entry.batch); !log.empty())
            writeNewTextFile(syncLogPath(serial), log);
    }
    entry.batch = {};
    return stored ? 0 : 1;
}

SyncRightManager::SyncEntry& SyncRightManager::entryFor(const std::string& serial) {
    return entries[serial];
}

void SyncRightManager::dropIfIdle(const std::string& serial) {
    const auto found = entries.find(serial);
    if (found != entries.end() && found->second.batch.rights.empty() && found->second.lastReplyTime == 0)
        entries.erase(found);
}

} // namespace Q7
