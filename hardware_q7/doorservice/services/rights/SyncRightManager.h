#pragma once

#include "hardware_q7/doorservice/services/rights/SyncBatch.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// Hands a controller the rights queued for it, at most 30 at a time, and forgets them once it has stored them.
//
// Files (names in RightSyncFiles.h), all under .\权限同步\:
//   <serial>-待处理.txt   pending: other writers append lines, each with one write()
//   <serial>-处理中.txt   processing: the lines being handed out; refilled from the pending file only when empty
//   log\<serial>-日志<%Y%m%d%H%M%S>.txt, or with "-2", "-3", ... before ".txt" for a later log of the same second:
//                         what became of each line of one stored batch
//
// The pending file is taken over by renaming it to the processing name under the file's lock, which every writer
// holds while it appends (RightSyncFiles.h), so an append lands before the rename or in the new pending file. Should
// anything stand behind the bytes that a batch was read from, a rewrite of the processing file keeps it. The
// processing file is only ever replaced whole, by write, sync and rename.
//
// One lock guards everything and is held for the whole of each call, which any thread may make; it is taken before
// the run log's.
namespace Q7 {

// What a controller's request gets.
struct SyncRequestResult {
    int code = 0;     // the reply's size; 0 when nothing waits; -1 for a bad request, one held back, or a failure
    OwnedBytes reply; // empty unless `code` is above 0
};

class SyncRightManager {
public:
    static SyncRightManager& instance();

    // The text of a request: "serial|...|...", at least three fields.
    SyncRequestResult handleSyncRequest(std::string_view text);

    // The text of a result: at least four fields; the outcome is field 4 when there are five or more, else field 3,
    // and "0" means that the controller stored the batch. 0 when it did (its lines are gone), 1 when it did not (they
    // come again), -1 when nothing is to be answered.
    int handleSyncResult(std::string_view text);

private:
    // The state of a controller while a batch of it is in memory or was handed out. Dropped once neither holds.
    struct SyncEntry {
        SyncBatch batch;
        std::uint64_t loadedSize = 0;   // of the processing file, when the batch was read from it
        std::int64_t lastReplyTime = 0; // in seconds; 0 for none since the last result
    };

    enum class Load {
        ready,        // the batch in memory, or a new one, holds rights
        nothing,      // the files hold no line
        onlyRejected, // every line was unreadable
        movedEmpty,   // the pending file was taken over but the processing file reads empty
        unreadable,   // a file could not be read, and must stay as it is
    };

    SyncEntry& entryFor(const std::string& serial);
    static Load loadPendingRights(const std::string& serial, SyncEntry& entry);
    static SyncRequestResult buildSyncReply(SyncEntry& entry);
    static int logSyncResult(const std::string& serial, SyncEntry& entry, bool stored);
    void dropIfIdle(const std::string& serial);

    std::mutex lock;
    std::map<std::string, SyncEntry, std::less<>> entries; // guarded by `lock`
};

} // namespace Q7
