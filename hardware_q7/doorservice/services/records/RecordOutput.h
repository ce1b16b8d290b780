#pragma once

#include "hardware_q7/doorservice/services/records/RecordBatch.h"
#include "hardware_q7/doorservice/services/records/UnsentRecords.h"
#include "hardware_q7/doorservice/services/settings/ServiceSettings.h"
#include "hardware_q7/doorservice/utility/RepeatGuard.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Q7 {

// Gathers the records to store into batches and hands each to a store on another thread. A batch that the store
// cannot take goes to the unsent folder and is sent again from there, oldest first; records that the store
// refuses go to a file of their own there. Every member may be called from any thread.
class RecordOutput {
public:
    using Job = std::function<void()>;
    using JobQueue = std::function<bool(Job)>; // false when the job was not queued
    using Store = std::function<RecordFates(const RecordBatch&)>;
    using SteadyTime = std::chrono::steady_clock::time_point;

    // A batch waits no longer than this for more records, whatever is done to the time of day meanwhile.
    static constexpr std::chrono::seconds maxWait{30};

    // A full batch that finds the batch before it still on its way to the store gathers more records, up to so
    // many, and goes with the next record once that one is done with, or at the next tick. So a store that is slower
    // than the records come, as one that syncs the disk at every commit, stores them in fewer and larger
    // transactions instead of falling further and further behind.
    static constexpr std::size_t maxGathered = 1000;

    // An unsent file that the store keeps failing while it takes others waits longer after each failure, from
    // `resendDelay` on, doubling up to this.
    static constexpr std::chrono::minutes longestPause{5};

    struct Options {
        int bufferSize = 20;   // a batch is handed over when it would grow beyond (but see maxGathered); 0 hands
                               // over each record
        int repeatSeconds = 0; // a card seen again within so many seconds is not stored; 0 for no filter
        Store store{};         // none: nothing is stored
        std::shared_ptr<UnsentFolder> unsent{};      // none: a batch that fails is not kept
        std::chrono::milliseconds resendDelay{3000}; // after a failure; the first pause of a file that keeps failing
        std::function<SteadyTime()> steadyNow = [] { return std::chrono::steady_clock::now(); };
    };

    // For a run of the service: `queue` runs the jobs of storing. The batches that earlier runs left in the unsent
    // folder are sent by `tick`; `startRecordOutput` counts them in the log.
    void start(Options options, JobQueue queue);

    // Hands over what is pending, and sends nothing again from now on.
    void stop();

    void add(const PassRecord& record);

    // Call about once a second: hands over records that have waited their time, or a full batch once no other is on
    // its way to the store, and queues the sending again of unsent batches.
    void tick();

    // The batches handed to the store so far, and those of them that are done with: stored, kept in the unsent
    // folder, or dropped with their job. `started` is read first, so when one reading has both equal and a later one
    // finds `started` unchanged, no batch was on its way to the store at any moment in between. Batches sent again
    // from the unsent folder are not counted: their files stay until they are stored.
    struct StoreCounts {
        std::uint64_t started = 0;
        std::uint64_t ended = 0;
    };
    StoreCounts storeCounts() const;

private:
    // Queues the pending records as one batch, or keeps them in the unsent folder when the queue refuses it. With
    // `lock` held.
    void handOver();

    // Whether a batch is queued or being stored. With `lock` held, as the next also.
    bool isStoreBusy() const;
    bool gathersBehindBusyStore() const;

    // On a storing thread.
    void store(const Options& current, const RecordBatch& batch);
    void resend(const Options& current);
    bool resendAll(const Options& current); // false when something is left to send
    bool rewrite(const Options& current, const std::string& file, const RecordBatch& rest);

    void resendLater(const Options& current);

    // The pauses of the files that keep failing. With `resendLock` not held.
    bool isPaused(const std::string& file, SteadyTime now);
    void pause(const Options& current, const std::string& file, std::size_t failed);
    void keepPausesOf(const std::vector<std::string>& files);

    // Ends the count of a batch when the last copy of its job goes.
    struct StoreEnd {
        explicit StoreEnd(std::atomic<std::uint64_t>& ended) : ended{ended} {}
        std::atomic<std::uint64_t>& ended;
        ~StoreEnd() { ++ended; }
    };
    std::atomic<std::uint64_t> storesStarted = 0;
    std::atomic<std::uint64_t> storesEnded = 0;

    std::mutex lock; // guards what follows
    Options options;
    JobQueue queue;
    RecordBatch pending;
    std::optional<SteadyTime> lastHandOver;                    // none before the first
    RepeatGuard recentCards{RepeatGuard::Refusal::renewsTime}; // by seconds since 1970
    bool isRunning = false;

    std::mutex resendLock; // guards what follows
    bool resendQueued = false;
    SteadyTime resendAt{};
    // The files that could not be rewritten after some of their records were stored, with the records that are
    // still to be sent from them: they are rewritten before anything is sent again, so no stored record repeats.
    std::map<std::string, RecordBatch, std::less<>> unwritten;
    // The files that the store answered without taking all of them, by the attempts in a row that it did so, and
    // until when each waits. A file leaves once it is sent, or gone.
    struct Pause {
        int failures = 0;
        SteadyTime until{};
    };
    std::map<std::string, Pause, std::less<>> paused;
};

// How long an unsent file waits after the store failed it `failures` times in a row, the first pause being `first`.
std::chrono::milliseconds pauseAfter(int failures, std::chrono::milliseconds first);

// What a store made of a batch, by fate. A fate that is missing counts as `retry`.
struct SortedRecords {
    RecordBatch refused;
    RecordBatch retry;
};
SortedRecords sortByFate(const RecordBatch& batch, const RecordFates& fates);

// What is still to be kept of a batch after a store: the records to send again, and the refused ones too when the
// refused file could not take them (`refusedAreKept` false), in the order of the batch.
RecordBatch stillToKeep(const RecordBatch& batch, const RecordFates& fates, bool refusedAreKept);

// The store of `[common] save-type`: none for a type that stores nothing.
RecordOutput::Store storeOfType(int saveType);

// Whether the settings name a store for the type, without which nothing is kept to be sent again.
bool isStoreConfigured(int saveType);

// The process's own record output.
RecordOutput& recordOutput();

// Starts it for a run of the service with the settings of the site.
void startRecordOutput(const ServiceSettings& settings, RecordOutput::JobQueue queue);

// Whether batches wait in the service's unsent folder to be sent to the database again.
bool recordsAwaitResending();

// Writes the record's files and hands it to the record output. `packageNumber` names the text file.
void saveRecord(const PassRecord& record, const ServiceSettings& settings, int packageNumber);

} // namespace Q7
