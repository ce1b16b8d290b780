#include "host/GroupCommit.h"

#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <future>
#include <vector>

namespace host {
namespace {

using namespace std::chrono_literals;

// A commit that each test lets end when it chooses, and which notes the batches it was given.
class HeldCommits {
public:
    void run(GroupCommit::Batch batch) {
        std::future<void> release;
        {
            const std::lock_guard guard{lock};
            sizes.push_back(batch.size());
            release = releases.at(sizes.size() - 1).get_future();
        }
        release.wait();
        for (HostWrite* const write : batch)
            write->succeeded = write != batch.back() || batch.size() == 1; // the last of a shared batch fails
    }

    void releaseBatch(std::size_t number) { releases.at(number - 1).set_value(); }

    std::vector<std::size_t> batchSizes() const {
        const std::lock_guard guard{lock};
        return sizes;
    }

private:
    mutable std::mutex lock;
    std::vector<std::size_t> sizes;
    std::vector<std::promise<void>> releases = std::vector<std::promise<void>>(3);
};

bool isReady(const std::future<bool>& result) {
    return result.wait_for(0s) == std::future_status::ready;
}

TEST(GroupCommit, WritesThatComeWhileABatchCommitsShareTheNextAndEachReturnsOnlyAfterItsOwn) {
    HeldCommits commits;
    GroupCommit group{[&](GroupCommit::Batch batch) { commits.run(batch); }};
    const std::function<void(platform::odbc::Connection&)> work = [](platform::odbc::Connection&) {};
    const auto submit = [&] {
        return std::async(std::launch::async, [&] {
            HostWrite write{work};
            group.submit(write);
            return write.succeeded;
        });
    };

    auto first = submit();
    ASSERT_TRUE(test::eventually([&] { return commits.batchSizes().size() == 1; }));
    std::vector<std::future<bool>> later;
    for (int count = 0; count < 3; ++count)
        later.push_back(submit());
    ASSERT_TRUE(test::eventually([&] { return group.waiting() == 3; }));
    EXPECT_FALSE(isReady(first)) << "returned before its commit ended";

    commits.releaseBatch(1);
    EXPECT_TRUE(first.get());
    ASSERT_TRUE(test::eventually([&] { return commits.batchSizes().size() == 2; }));
    EXPECT_THAT(commits.batchSizes(), testing::ElementsAre(1, 3)) << "the three that waited share one commit";
    for (const auto& result : later)
        EXPECT_FALSE(isReady(result)) << "returned before the commit of its batch ended";

    commits.releaseBatch(2);
    std::vector<bool> results;
    for (auto& result : later)
        results.push_back(result.get());
    EXPECT_THAT(results, testing::UnorderedElementsAre(true, true, false));

    commits.releaseBatch(3);
    EXPECT_TRUE(submit().get()) << "a write that finds nobody committing commits at once";
    EXPECT_THAT(commits.batchSizes(), testing::ElementsAre(1, 3, 1));
}

} // namespace
} // namespace host
