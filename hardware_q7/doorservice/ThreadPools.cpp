#include "hardware_q7/doorservice/ThreadPools.h"

#include "hardware_q7/doorservice/utility/FunctionTrace.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/SpinPause.h"
#include "platform/Clock.h"

namespace Q7 {
namespace {

using Job = Msg_Thread_Pool::Job;

constexpr const char* messageWorker = "Msg_Thread_Pool::svc";
constexpr const char* storageWorker = "DB_Thread_Pool::svc";

// It counts as no bytes, so the queue never makes a producer wait.
struct JobBlock : ACE_Message_Block {
    explicit JobBlock(Job job) : job{std::move(job)} {}

    Job job;
};

std::int64_t secondsNow() {
    return std::chrono::system_clock::to_time_t(platform::now());
}

void runGuarded(const Job& job, const char* worker) {
    try {
        job();
    } catch (...) {
        serviceLog("处理线程：(ERROR)%s捕获到未处理的异常\n", worker);
    }
}

} // namespace

bool Msg_Thread_Pool::start(int threadCount) {
    const std::lock_guard guard{lock};
    while (runningThreads < threadCount) {
        if (!startWorker())
            return false;
    }
    isOpen = runningThreads > 0;
    return true;
}

bool Msg_Thread_Pool::enqueue(Job job) {
    logEnqueue();
    const std::lock_guard guard{lock};
    return (!job || (isOpen && waitingCount() < maxWaiting)) && append(std::move(job));
}

void Msg_Thread_Pool::stop(int number) {
    {
        const std::lock_guard guard{lock};
        isOpen = false;
        serviceLog("处理线程：准备退出消息队列处理线程[%d]，现有线程数=%zu,%d\n", number, thr_count(), runningThreads);
        for (int worker = 0; worker < runningThreads; ++worker) {
            logEnqueue();
            append(nullptr);
        }
    }
    wait();
    // A worker that was ending on a stray marker was counted above. It left a marker, and maybe jobs before it;
    // nothing but markers came after those.
    while (waitingCount() > 0) {
        {
            const std::lock_guard guard{lock};
            if (!startWorker())
                break;
        }
        wait();
    }
    msg_queue()->flush();
    takeable = 0;
}

void Msg_Thread_Pool::runHere(const Job& job) {
    runGuarded(job, messageWorker);
}

int Msg_Thread_Pool::svc() {
    const FunctionTrace trace{messageWorker};
    workerHasBegun.release();
    for (Job job; takeJob(job); job = nullptr) {
        serviceLog("处理线程：消息队列中等待处理的消息数量=%zu,线程数=%zu\n", waitingCount(), thr_count());
        if (!job) {
            serviceLog("处理线程：直接退出(ERROR或软件退出)，消息数量=%zu,线程数=%zu\n", waitingCount(), thr_count());
            return 0;
        }
        busySince = secondsNow();
        serviceLog("处理线程：开始处理消息\n");
        runGuarded(job, messageWorker);
        serviceLog("处理线程：结束处理消息\n\n");
        busySince = 0;
    }
    serviceLog("处理线程：取队列消息失败线程直接退出，消息数量=%zu,线程数=%zu\n", waitingCount(), thr_count());
    return 0;
}

bool Msg_Thread_Pool::takeJob(Job& job) {
    // A worker that looks at the queue for a moment before it sleeps takes a job that comes meanwhile without being
    // woken, which would cost the producer, the event loop, a call to the system each time.
    // It looks at a count of its own, as the queue's would take the lock that the producer needs, and at the clock
    // only now and then.
    constexpr auto lookingTime = std::chrono::microseconds{50};
    constexpr int looksBetweenClocks = 16;
    const auto until = std::chrono::steady_clock::now() + lookingTime;
    for (int look = 1; takeable.load(std::memory_order_acquire) <= 0; ++look) {
        if (look % looksBetweenClocks == 0 && std::chrono::steady_clock::now() >= until)
            break;
        spinPause();
    }
    ACE_Message_Block* block = nullptr;
    if (getq(block) < 0)
        return false;
    takeable.fetch_sub(1, std::memory_order_relaxed);
    job = std::move(static_cast<JobBlock*>(block)->job);
    block->release();
    return true;
}

int Msg_Thread_Pool::close(u_long flags) {
    const std::lock_guard guard{lock};
    --runningThreads;
    serviceLog("处理线程：默认ACE_Task::close被调用[%lu]，线程退出或者异常。现有线程数=%zu,%d\n", flags, thr_count(),
               runningThreads);
    if (isOpen && runningThreads == 0)
        isOpen = startWorker();
    return 0;
}

void Msg_Thread_Pool::logEnqueue() const {
    const std::int64_t since = busySince;
    serviceLog("消息入队：正处理的消息已用时=%ld\n", since == 0 ? 0 : secondsNow() - since);
}

bool Msg_Thread_Pool::startWorker() {
    constexpr int besideOthers = 1;
    if (activate(THR_NEW_LWP | THR_JOINABLE | THR_INHERIT_SCHED, 1, besideOthers) != 0)
        return false;
    // One at a time, because ACE's first two threads would race to set up what all of its threads share.
    workerHasBegun.acquire();
    ++runningThreads;
    return true;
}

bool Msg_Thread_Pool::append(Job job) {
    auto* const block = new JobBlock{std::move(job)};
    if (putq(block) >= 0) {
        takeable.fetch_add(1, std::memory_order_release);
        return true;
    }
    block->release();
    return false;
}

int DB_Thread_Pool::svc() {
    const FunctionTrace trace{storageWorker};
    workerHasBegun.release();
    for (Job job; takeJob(job); job = nullptr) {
        serviceLog("处理线程：入库队列中等待处理的消息数量=%zu\n", waitingCount());
        if (!job)
            break;
        runGuarded(job, storageWorker);
    }
    return 0;
}

} // namespace Q7
