#include "hardware_q7/doorservice/services/records/RecordOutput.h"

#include "hardware_q7/doorservice/services/records/RecordStores.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "platform/Clock.h"

#include <algorithm>

namespace Q7 {
namespace {

std::int64_t secondsNow() {
    return std::chrono::system_clock::to_time_t(platform::now());
}

// A store that throws has stored nothing that it can tell of.
RecordFates attempt(const RecordOutput::Store& store, const RecordBatch& batch) {
    try {
        return store(batch);
    } catch (...) {
        serviceLog("错误：存储%zu条记录时发生异常\n", batch.size());
    }
    RecordFates retried(batch.size(), RecordFate::retry);
    return retried;
}

// Either way the record is to be sent again.
bool isToRetry(RecordFate fate) {
    return fate == RecordFate::retry || fate == RecordFate::unreached;
}

} // namespace

SortedRecords sortByFate(const RecordBatch& batch, const RecordFates& fates) {
    SortedRecords sorted;
    for (std::size_t at = 0; at < batch.size(); ++at) {
        const RecordFate fate = at < fates.size() ? fates[at] : RecordFate::retry;
        if (fate == RecordFate::refused)
            sorted.refused.push_back(batch[at]);
        else if (isToRetry(fate))
            sorted.retry.push_back(batch[at]);
    }
    return sorted;
}

RecordBatch stillToKeep(const RecordBatch& batch, const RecordFates& fates, bool refusedAreKept) {
    RecordBatch kept;
    for (std::size_t at = 0; at < batch.size(); ++at) {
        const RecordFate fate = at < fates.size() ? fates[at] : RecordFate::retry;
        if (isToRetry(fate) || (fate == RecordFate::refused && !refusedAreKept))
            kept.push_back(batch[at]);
    }
    return kept;
}

std::chrono::milliseconds pauseAfter(int failures, std::chrono::milliseconds first) {
    const std::chrono::milliseconds longest = RecordOutput::longestPause;
    std::chrono::milliseconds pause = std::min(first, longest);
    for (int failure = 1; failure < failures && pause < longest; ++failure)
        pause = std::min(pause * 2, longest);
    return pause;
}

void RecordOutput::start(Options newOptions, JobQueue newQueue) {
    const SteadyTime now = newOptions.steadyNow();
    if (newOptions.unsent)
        newOptions.unsent->lookAgain();
    {
        const std::lock_guard guard{lock};
        options = std::move(newOptions);
        queue = std::move(newQueue);
        isRunning = true;
    }
    const std::lock_guard guard{resendLock};
    resendQueued = false;
    resendAt = now;
    paused.clear();
}

void RecordOutput::stop() {
    const std::lock_guard guard{lock};
    if (!pending.empty()) {
        lastHandOver = options.steadyNow();
        handOver();
    }
    isRunning = false;
}

// The repeat filter goes by the time of day, as the cards' times do; the hand-over by the steady clock.
void RecordOutput::add(const PassRecord& record) {
    const std::lock_guard guard{lock};
    if (options.repeatSeconds != 0 && !recentCards.admit(record.cardNo, secondsNow(), options.repeatSeconds))
        return;
    const SteadyTime now = options.steadyNow();
    const bool mayWait = lastHandOver && *lastHandOver + maxWait > now &&
                         (std::ssize(pending) < options.bufferSize || gathersBehindBusyStore());
    pending.push_back(record);
    if (mayWait)
        return;
    lastHandOver = now;
    handOver();
}

void RecordOutput::tick() {
    Options current;
    JobQueue currentQueue;
    {
        const std::lock_guard guard{lock};
        if (!isRunning)
            return;
        const SteadyTime now = options.steadyNow();
        const bool isFull = options.bufferSize > 0 && std::ssize(pending) > options.bufferSize;
        if (!pending.empty() && (!lastHandOver || *lastHandOver + maxWait <= now || (isFull && !isStoreBusy()))) {
            lastHandOver = now;
            handOver();
        }
        if (!options.unsent || !options.store)
            return;
        current = options;
        currentQueue = queue;
    }
    {
        const std::lock_guard guard{resendLock};
        if (resendQueued || current.steadyNow() < resendAt || !current.unsent->mayHoldFiles())
            return;
        resendQueued = true;
    }
    if (!currentQueue || !currentQueue([this, current] { resend(current); })) {
        const std::lock_guard guard{resendLock};
        resendQueued = false;
    }
}

RecordOutput::StoreCounts RecordOutput::storeCounts() const {
    const std::uint64_t started = storesStarted;
    return {started, storesEnded};
}

bool RecordOutput::isStoreBusy() const {
    return storesStarted != storesEnded;
}

bool RecordOutput::gathersBehindBusyStore() const {
    return options.bufferSize > 0 && pending.size() < maxGathered && isStoreBusy();
}

void RecordOutput::handOver() {
    RecordBatch batch;
    batch.swap(pending);
    // The batch is queued with the lock held, so that batches reach the store in the order of their records.
    const Options current = options;
    ++storesStarted;
    // Held here too, so that a batch that the queue refuses counts as done only once it is kept.
    const auto end = std::make_shared<const StoreEnd>(storesEnded);
    if (queue && queue([this, current, batch, end] { store(current, batch); }))
        return;
    serviceLog("入队消息失败\n");
    if (options.unsent)
        options.unsent->keep(batch);
}

void RecordOutput::store(const Options& current, const RecordBatch& batch) {
    if (!current.store || batch.empty())
        return;
    const RecordFates fates = attempt(current.store, batch);
    const SortedRecords sorted = sortByFate(batch, fates);
    if (!current.unsent) {
        if (!sorted.retry.empty() || !sorted.refused.empty())
            serviceLog("%zu条记录未能保存，因未配置存储而不保留\n", sorted.retry.size() + sorted.refused.size());
        return;
    }
    const bool refusedAreKept = sorted.refused.empty() || current.unsent->refuse(sorted.refused);
    const RecordBatch rest = stillToKeep(batch, fates, refusedAreKept);
    if (!rest.empty() && current.unsent->keep(rest))
        resendLater(current);
}

void RecordOutput::resend(const Options& current) {
    bool isDone = false;
    try {
        isDone = resendAll(current);
    } catch (...) {
        serviceLog("错误：重发记录时发生异常\n");
    }
    const std::lock_guard guard{resendLock};
    resendQueued = false;
    if (!isDone)
        resendAt = current.steadyNow() + current.resendDelay;
}

// A file goes only once its records are stored, so a kill at any moment can repeat records but not lose them. A file
// that the store answers without taking all of it waits its pause while the later ones go; one that finds the store
// unreachable ends the attempt, so that a store that is down costs one time-out and not one for each file.
bool RecordOutput::resendAll(const Options& current) {
    std::map<std::string, RecordBatch, std::less<>> toRewrite;
    {
        const std::lock_guard guard{resendLock};
        toRewrite = unwritten;
    }
    for (const auto& [file, rest] : toRewrite) {
        if (!rewrite(current, file, rest))
            return false;
    }

    const std::vector<std::string> files = current.unsent->files();
    keepPausesOf(files);
    bool isDone = true;
    for (const std::string& file : files) {
        if (isPaused(file, current.steadyNow())) {
            isDone = false;
            continue;
        }
        const auto batch = current.unsent->read(file);
        if (!batch) { // waits for the next attempt, and holds up no other file
            isDone = false;
            continue;
        }
        const RecordFates fates = batch->empty() ? RecordFates{} : attempt(current.store, *batch);
        const RecordBatch refused = sortByFate(*batch, fates).refused;
        const bool refusedAreKept = refused.empty() || current.unsent->refuse(refused);
        const RecordBatch rest = stillToKeep(*batch, fates, refusedAreKept);
        const bool isChanged = rest.empty() || rest.size() != batch->size(); // a file that keeps failing stays as it is
        if (isChanged && !rewrite(current, file, rest))
            return false;
        if (rest.empty()) {
            serviceLog("已重发%s中的%zu条记录\n", file.c_str(), batch->size());
            continue;
        }
        if (std::ranges::find(fates, RecordFate::unreached) != fates.end())
            return false;
        pause(current, file, rest.size());
        isDone = false;
    }
    return isDone;
}

bool RecordOutput::rewrite(const Options& current, const std::string& file, const RecordBatch& rest) {
    const bool isWritten = current.unsent->rewrite(file, rest);
    const std::lock_guard guard{resendLock};
    if (isWritten) {
        unwritten.erase(file);
        return true;
    }
    if (unwritten.insert_or_assign(file, rest).second)
        serviceLog("错误：待重发记录文件%s未能更新，其中已保存的记录不再重发，稍后再试\n", file.c_str());
    return false;
}

bool RecordOutput::isPaused(const std::string& file, SteadyTime now) {
    const std::lock_guard guard{resendLock};
    const auto found = paused.find(file);
    return found != paused.end() && now < found->second.until;
}

void RecordOutput::pause(const Options& current, const std::string& file, std::size_t failed) {
    const std::lock_guard guard{resendLock};
    Pause& filePause = paused[file];
    ++filePause.failures;
    filePause.until = current.steadyNow() + pauseAfter(filePause.failures, current.resendDelay);
    if (filePause.failures == 1)
        serviceLog(
            "错误：待重发记录文件%s中的%zu条记录仍未能保存，先重发其后的记录，此文件的重发间隔逐次加倍，最长%d分钟\n",
            file.c_str(), failed, static_cast<int>(longestPause.count()));
}

// A file that has gone, or is sent, leaves nothing behind.
void RecordOutput::keepPausesOf(const std::vector<std::string>& files) {
    const std::lock_guard guard{resendLock};
    std::erase_if(paused, [&](const auto& entry) { return std::ranges::find(files, entry.first) == files.end(); });
}

void RecordOutput::resendLater(const Options& current) {
    const SteadyTime at = current.steadyNow() + current.resendDelay;
    const std::lock_guard guard{resendLock};
    resendAt = std::max(resendAt, at);
}

} // namespace Q7
