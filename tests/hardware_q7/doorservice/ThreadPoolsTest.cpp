#include "hardware_q7/doorservice/ThreadPools.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "platform/Clock.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <future>

namespace Q7 {
namespace {

using testing::ContainsRegex;

class Pools : public testing::Test {
protected:
    Pools() { openLogFile("run.log"); }

    std::string log() const { return site.read("run.log"); }

    // Keeps a worker busy until the promise is set.
    static std::promise<void> occupy(Msg_Thread_Pool& pool) {
        std::promise<void> release;
        const auto hasBegun = std::make_shared<std::atomic<bool>>();
        pool.enqueue([hasBegun, released = release.get_future().share()] {
            *hasBegun = true;
            released.wait();
        });
        EXPECT_TRUE(test::eventually([&] { return hasBegun->load(); }));
        return release;
    }

    const test::TestSite site;
    Msg_Thread_Pool messages;
    DB_Thread_Pool storage;
};

TEST_F(Pools, JobsRunInOrderAndNeitherAnExceptionNorAStrayMarkerStopsThem) {
    for (Msg_Thread_Pool* const pool : {&messages, static_cast<Msg_Thread_Pool*>(&storage)}) {
        std::vector<int> done;
        std::atomic<bool> isThrough = false;
        ASSERT_TRUE(pool->start(1));
        pool->enqueue([&] { done.push_back(1); });
        pool->enqueue([] { throw std::runtime_error{"broken"}; });
        pool->enqueue([&] { done.push_back(2); });
        pool->enqueue(nullptr);
        pool->enqueue([&] { isThrough = true; });
        EXPECT_TRUE(test::eventually([&] { return isThrough.load(); }));
        pool->stop(0);
        EXPECT_THAT(done, testing::ElementsAre(1, 2));
    }
    EXPECT_THAT(log(), ContainsRegex("ERROR.Msg_Thread_Pool::svc捕获到未处理的异常.*"
                                     "ERROR.DB_Thread_Pool::svc捕获到未处理的异常"));
}

TEST_F(Pools, AStopRightAfterTheStartMissesNoWorkerAndNoJob) {
    std::atomic<int> done = 0;
    for (int round = 1; round <= 30; ++round) {
        ASSERT_TRUE(messages.start(4));
        messages.enqueue([&] { ++done; });
        messages.stop(0);
        ASSERT_EQ(done, round);
    }
    EXPECT_EQ(test::countOf("function stop", log()), 120);
}

// A worker that took a stray marker must not be counted on for one of the stop's own.
TEST_F(Pools, AStopRunsTheJobsQueuedBehindStrayMarkers) {
    for (const int workers : {1, 2, 3}) {
        for (int round = 0; round < 20; ++round) {
            std::atomic<int> done = 0;
            ASSERT_TRUE(messages.start(workers));
            for (int marker = 0; marker < workers; ++marker)
                messages.enqueue(nullptr);
            messages.enqueue([&] { ++done; });
            messages.stop(0);
            ASSERT_EQ(done, 1) << workers << " workers, round " << round;
        }
    }
}

TEST_F(Pools, AJobThatNoWorkerWouldTakeIsRefused) {
    ASSERT_TRUE(storage.start(0));
    EXPECT_FALSE(storage.enqueue([] {}));
    storage.stop(0);

    ASSERT_TRUE(storage.start(1));
    storage.stop(0);
    EXPECT_FALSE(storage.enqueue([] {}));
}

TEST_F(Pools, TheLogTellsHowLongTheCurrentMessageHasTaken) {
    platform::setClock(test::saturdayMorning);
    ASSERT_TRUE(messages.start(1));
    std::promise<void> release = occupy(messages);
    platform::setClock(test::saturdayMorning + std::chrono::seconds{7});
    messages.enqueue([] {});
    release.set_value();
    messages.stop(0);
    EXPECT_THAT(log(), ContainsRegex("已用时=0\r.*已用时=7\r"));
}

TEST_F(Pools, AFloodOfMessagesIsRefusedButAQuitMarkerIsNot) {
    closeLogFile();
    testing::internal::CaptureStdout();
    messages.start(1);
    std::promise<void> release = occupy(messages);
    int accepted = 0;
    int done = 0;
    for (int message = 0; message < 50'010; ++message)
        accepted += messages.enqueue([&] { ++done; }) ? 1 : 0;
    const bool isMarkerAccepted = messages.enqueue(nullptr);
    release.set_value();
    messages.stop(0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::tuple(accepted, done, isMarkerAccepted), std::tuple(50'000, 50'000, true));
}

} // namespace
} // namespace Q7
