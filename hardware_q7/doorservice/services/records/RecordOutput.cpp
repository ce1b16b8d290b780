#include "hardware_q7/doorservice/services/records/RecordOutput.h"

#include "hardware_q7/doorservice/services/records/RecordStores.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "platform/Clock.h"

namespace Q7 {
namespace {

std::int64_t secondsNow() {
    return std::chrono::system_clock::to_time_t(platform::now());
}

} // namespace

SortedRecords sortByFate(const RecordBatch& batch, const RecordFates& fates) {
    SortedRecords sorted;
    for (std::size_t at = 0; at < batch.size(); ++at) {
        const RecordFate fate = at < fates.size() ? fates[at] : RecordFate::retry;
        if (fate == RecordFate::refused)
            sorted.refused.push_back(batch[at]);
        else if (fate == RecordFate::retry)
            sorted.retry.push_back(batch[at]);
    }
    return sorted;
}

void RecordOutput::start(Options newOptions, JobQueue newQueue) {
    {
        const std::lock_guard guard{lock};
        options = std::move(newOptions);
        queue = std::move(newQueue);
        isRunning = true;
    }
    const std::lock_guard guard{resendLock};
    resendQueued = false;
    resendAt = std::chrono::steady_clock::now();
}

void RecordOutput::stop() {
    const std::lock_guard guard{lock};
    if (!pending.empty()) {
        lastHandOver = secondsNow();
        handOver();
    }
    isRunning = false;
}

void RecordOutput::add(const PassRecord& record) {
    const std::lock_guard guard{lock};
    if (options.repeatSeconds != 0) {
        const std::int64_t now = secondsNow();
        std::int64_t& last = lastAttempt[record.cardNo];
        const bool isRepeat = last + options.repeatSeconds > now;
        last = now;
        if (isRepeat)
            return;
    }
    const std::int64_t now = secondsNow();
    const bool mayWait = lastHandOver + maxWaitSeconds > now && std::ssize(pending) < options.bufferSize;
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
        const std::int64_t now = secondsNow();
        if (!pending.empty() && lastHandOver + maxWaitSeconds <= now) {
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
        if (resendQueued || std::chrono::steady_clock::now() < resendAt || current.unsent->files().empty())
            return;
        resendQueued = true;
    }
    if (!currentQueue || !currentQueue([this, current] { resend(current); })) {
        const std::lock_guard guard{resendLock};
        resendQueued = false;
    }
}

void RecordOutput::handOver() {
    RecordBatch batch;
    batch.swap(pending);
    // The batch is queued with the lock held, so that batches reach the store in the order of their records.
    const Options current = options;
    if (queue && queue([this, current, batch] { store(current, batch); }))
        return;
    serviceLog("入队消息失败\n");
    if (options.unsent)
        options.unsent->keep(batch);
}

void RecordOutput::store(const Options& current, const RecordBatch& batch) {
    if (!current.store || batch.empty())
        return;
    const SortedRecords sorted = sortByFate(batch, current.store(batch));
    if (!current.unsent) {
        if (!sorted.retry.empty() || !sorted.refused.empty())
            serviceLog("%zu条记录未能保存，因未配置存储而不保留\n", sorted.retry.size() + sorted.refused.size());
        return;
    }
    if (!sorted.refused.empty())
        current.unsent->refuse(sorted.refused);
    if (!sorted.retry.empty() && current.unsent->keep(sorted.retry))
        resendLater(current.resendDelay);
}

// A file goes only once its records are stored, so a kill at any moment can repeat records but not lose them.
void RecordOutput::resend(Options current) {
    bool hasFailed = false;
    for (const std::string& file : current.unsent->files()) {
        const auto batch = current.unsent->read(file);
        if (!batch)
            continue;
        const SortedRecords sorted = batch->empty() ? SortedRecords{} : sortByFate(*batch, current.store(*batch));
        if (!sorted.refused.empty())
            current.unsent->refuse(sorted.refused);
        current.unsent->rewrite(file, sorted.retry);
        if (!sorted.retry.empty()) {
            hasFailed = true;
            break;
        }
        serviceLog("已重发%s中的%zu条记录\n", file.c_str(), batch->size());
    }
    const std::lock_guard guard{resendLock};
    resendQueued = false;
    if (hasFailed)
        resendAt = std::chrono::steady_clock::now() + current.resendDelay;
}

void RecordOutput::resendLater(std::chrono::milliseconds delay) {
    const std::lock_guard guard{resendLock};
    resendAt = std::max(resendAt, std::chrono::steady_clock::now() + delay);
}

} // namespace Q7
