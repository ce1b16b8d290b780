/*
 * Checks reading whole files and the hand-over of a shared file between a writer that appends and
 * a reader that takes it over by renaming. Both sides lock the file itself, so a writer that got
 * its lock late may hold a file that has since been renamed. The tests hold the lock by hand to
 * stop one side at that point.
 */
#include "platform/File.h"

#include "platform/FileDescriptor.h"
#include "platform/SharedFile.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <future>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace platform {
namespace {

TEST(File, OnlyARegularFileIsRead) {
    const test::TestSite site;
    site.write("plain.bin", "abc");
    ASSERT_EQ(::mkfifo("pipe.bin", 0600), 0);
    EXPECT_EQ(readFile("plain.bin"), "abc");
    EXPECT_EQ(readFile("pipe.bin"), std::nullopt); // without a writer, and without waiting for one
    EXPECT_EQ(readFile("."), std::nullopt);
    EXPECT_EQ(readFile("missing.bin"), std::nullopt);
}

// Holds the lock of a shared file as the other side would, so that a test can act in the middle of a step.
struct HeldLock {
    // A flock lock belongs to the opened file, not to the process, so a second open in this same
    // process has to wait for it like a stranger.
    explicit HeldLock(const char* path) : file{::open(path, O_RDONLY | O_CLOEXEC)} {
        EXPECT_EQ(::flock(file.get(), LOCK_EX), 0);
    }
    // Assigning an empty descriptor closes the old one, and that drops the lock.
    void release() { file = FileDescriptor{}; }

    FileDescriptor file;
};

// How many descriptors of this process have the file open.
int openCount(const std::filesystem::path& file) {
    const auto target = std::filesystem::absolute(file);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator{"/proc/self/fd"}) {
        std::error_code error;
        // A descriptor may be closed between being listed and being read; the error code turns
        // that into no match instead of an exception.
        count += std::filesystem::read_symlink(entry.path(), error) == target ? 1 : 0;
    }
    return count;
}

TEST(SharedFile, AnAppendThatWaitedForATakeOverGoesToTheNewFile) {
    const test::TestSite site;
    site.write("pending.txt", "1\r\n");
    HeldLock takeOver{"pending.txt"};
    auto append = std::async(std::launch::async, [] { return appendToSharedFile("pending.txt", "2\n"); });
    // Two are the lock above and the writer's own. Renaming before the writer has opened the file
    // would only test a plain append to the new one.
    ASSERT_TRUE(test::eventually([] { return openCount("pending.txt") == 2; })); // the writer waits for the lock
    ASSERT_EQ(::rename("pending.txt", "processing.txt"), 0);
    site.write("pending.txt", "");
    takeOver.release();
    EXPECT_TRUE(append.get());
    EXPECT_EQ(site.read("processing.txt"), "1\r\n");
    // The writer must notice the rename and open the name again. The line end given as \n is
    // stored as \r\n.
    EXPECT_EQ(site.read("pending.txt"), "2\r\n");
}

TEST(SharedFile, ATakeOverWaitsForAnAppendUnderWayAndLeavesAnEmptyFile) {
    const test::TestSite site;
    site.write("pending.txt", "1\r\n");
    HeldLock writer{"pending.txt"};
    auto takeOver = std::async(std::launch::async, [] { return takeOverSharedFile("pending.txt", "processing.txt"); });
    // Still waiting after 50 ms, so the take-over has not moved the file under the writer.
    ASSERT_EQ(takeOver.wait_for(std::chrono::milliseconds{50}), std::future_status::timeout);
    site.write("pending.txt", "1\r\n2\r\n");
    writer.release();
    EXPECT_TRUE(takeOver.get());
    EXPECT_EQ(site.read("processing.txt"), "1\r\n2\r\n");
    EXPECT_EQ(site.read("pending.txt"), "");
    // A take-over without a source file fails and leaves the earlier processing file as it was.
    EXPECT_FALSE(takeOverSharedFile("missing.txt", "processing.txt"));
    EXPECT_EQ(site.read("processing.txt"), "1\r\n2\r\n");
}

} // namespace
} // namespace platform
