/*
 * Starts real programs and looks from outside at what they inherit and when they are reaped.
 * Child::start gives an owning pointer, or null if the program cannot be run; destroying it ends
 * the process, while Child::release lets it run on.
 */
#include "platform/Child.h"

#include "platform/FileDescriptor.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <csignal>

#include <sys/socket.h>
#include <sys/wait.h>

namespace platform {
namespace {

using testing::HasSubstr;

TEST(Child, ItInheritsNoSocketAndNoSignalState) {
    const test::TestSite site;
    // Opened without SOCK_CLOEXEC, so a plain exec would pass it on.
    const FileDescriptor inheritable{::socket(AF_INET, SOCK_DGRAM, 0)};
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    // Blocked and ignored signals both survive exec unless they are reset, so the two are set here
    // on purpose.
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const auto child = Child::start({"cp", "/proc/self/status", "status"});
    EXPECT_EQ(child->wait(), Child::End::succeeded);
    EXPECT_THAT(site.read("status"), HasSubstr("SigBlk:\t0000000000000000"));
    // The seven zeros cover signals 1 to 28, SIGPIPE (13) among them.
    EXPECT_THAT(site.read("status"), testing::ContainsRegex("SigIgn:\t[0-9a-f]{9}0000000"));
    EXPECT_EQ(Child::start({"test", "-e", "/proc/self/fd/" + std::to_string(inheritable.get())})->wait(),
              Child::End::failed);
}

TEST(Child, ItIsEndedAndReapedWithItsObject) {
    EXPECT_EQ(Child::start({"no-such-program"}), nullptr);
    EXPECT_NE(Child::start({"sleep", "600"}), nullptr);
    // -1 means there is no child left at all, not even a zombie.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(Child, AReleasedOneRunsOnAndIsReapedWhenItEnds) {
    const test::TestSite site;
    // exec keeps the shell's process id, so the number written is that of sleep.
    auto child = Child::start({"sh", "-c", "echo $$ > " + (site.path() / "pid").string() + "; exec sleep 600"});
    test::eventually([&] { return !site.read("pid").empty(); });
    const int processId = std::stoi(site.read("pid"));
    Child::release(std::move(child));

    EXPECT_EQ(::kill(processId, 0), 0);
    ::kill(processId, SIGTERM);
    test::eventually([&] { return ::kill(processId, 0) == -1; }); // gone, not a zombie
}

} // namespace
} // namespace platform
