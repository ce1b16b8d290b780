/*
 * Runs both ends of a local message pipe, with a server created in a folder and a client that
 * connects by folder and name. One thread can play both parts, because a connection and its
 * messages wait in the system until the server accepts and reads them. Names such as "." and
 * "pipe/door" resolve in the site's folder, so the TestSite has to be made before the server. The
 * last test forks a child to connect as another user.
 */
#include "platform/NamedPipe.h"

#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Message = std::vector<std::uint8_t>;

struct Ends {
    PipeConnection client;
    PipeConnection server;
};

// Connects before it accepts, since accept would find nobody otherwise. Failures throw because a
// gtest ASSERT cannot leave a function that returns a value.
Ends connectTo(PipeServer& server, const std::string& folder, const std::string& name) {
    auto client = connectPipe(folder, name, 1s);
    if (!client)
        throw std::runtime_error{"no connection"};
    auto accepted = server.accept(1s);
    if (!accepted)
        throw std::runtime_error{"nothing accepted"};
    return {std::move(*client), std::move(*accepted)};
}

// The capacity has to cover the longest message expected, as a longer one fails the read. A
// timeout, a closed end and an overlong message all come back as nullopt.
std::optional<Message> readFrom(PipeConnection& end, std::size_t capacity, Milliseconds timeout = 1s) {
    Message buffer(capacity);
    const auto size = end.read(buffer, timeout);
    if (!size)
        return std::nullopt;
    buffer.resize(*size);
    return buffer;
}

// The cast cuts off fractions, so 99.9 ms counts as 99 and misses a lower bound of 100 ms.
Milliseconds timeOf(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - start);
}

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    // The mask drops the file type and keeps the permission, set-id and sticky bits. If lstat
    // fails, the zeroed status gives 0, which is none of the expected modes.
    return status.st_mode & 07777;
}

TEST(NamedPipe, MessagesArriveWholeAndOneAtATimeInBothDirections) {
    const test::TestSite site;
    auto server = PipeServer::create(".", "door");
    ASSERT_TRUE(server);
    auto [client, served] = connectTo(*server, ".", "door");

    const Message large(5000, 0x5A);
    ASSERT_TRUE(client.write(Message{1, 2, 3}, 1s));
    ASSERT_TRUE(client.write(large, 1s));
    // Both messages are waiting by now and the buffer has room for the two together, so a pipe
    // that lost the boundaries would give 5003 bytes here.
    EXPECT_EQ(readFrom(served, 65'000), (Message{1, 2, 3}));
    EXPECT_EQ(readFrom(served, 65'000), large);

    ASSERT_TRUE(served.write(Message{'x', 'x', 'x'}, 1s));
    EXPECT_EQ(readFrom(client, 2048), (Message{'x', 'x', 'x'}));
}

// The device list of some thousands of controllers is one message, beyond the system's default room for one.
TEST(NamedPipe, AMessageOfHundredsOfKilobytesArrivesWhole) {
    const test::TestSite site;
    auto server = PipeServer::create(".", "door");
    ASSERT_TRUE(server);
    auto [client, served] = connectTo(*server, ".", "door");

    const Message large(400'000, 0x5A);
    // Nobody reads during this write, so the system must take all 400,000 bytes at once for it to
    // end within its second.
    ASSERT_TRUE(served.write(large, 1s));
    EXPECT_EQ(readFrom(client, 500'000), large);
}

TEST(NamedPipe, AMessageLongerThanTheBufferIsAFailedReadAndIsDropped) {
    const test::TestSite site;
    auto server = PipeServer::create(".", "door");
    ASSERT_TRUE(server);
    auto [client, served] = connectTo(*server, ".", "door");

    ASSERT_TRUE(client.write(Message(100, 7), 1s));
    ASSERT_TRUE(client.write(Message(99, 8), 1s));
    EXPECT_EQ(readFrom(served, 99), std::nullopt);
    // The rest of the first message, its 100th byte, must not turn up here: the read starts at the
    // next message.
    EXPECT_EQ(readFrom(served, 99), Message(99, 8));
}

TEST(NamedPipe, AReadEndsWhenTheOtherEndHasGone) {
    const test::TestSite site;
    auto server = PipeServer::create(".", "door");
    ASSERT_TRUE(server);
    std::optional<Ends> ends = connectTo(*server, ".", "door");
    // Moving the client out lets the reset below close the server's end alone.
    PipeConnection client = std::move(ends->client);
    ASSERT_TRUE(ends->server.write(Message{1}, 1s));
    ends.reset();

    // What was sent before the end closed is still delivered; the closing shows from the next read
    // on.
    EXPECT_EQ(readFrom(client, 10), Message{1});
    // A read that merely ran into its timeout would take 10 s, so staying under 5 s proves that it
    // noticed the closed end.
    EXPECT_LT(timeOf([&] { EXPECT_EQ(readFrom(client, 10, 10s), std::nullopt); }), 5s);
    // The failure has to come back as a result, since an unhandled SIGPIPE would end the whole
    // test program.
    EXPECT_FALSE(client.write(Message{1}, 1s));
}

TEST(NamedPipe, WaitsEndAtTheirTimeoutOrOnceAskedToStop) {
    const test::TestSite site;
    auto server = PipeServer::create(".", "door");
    ASSERT_TRUE(server);

    const Milliseconds acceptTook = timeOf([&] { EXPECT_FALSE(server->accept(100ms)); });
    EXPECT_GE(acceptTook, 100ms);
    EXPECT_LT(acceptTook, 5s);

    int asked = 0;
    // Says stop on the third call. With a timeout of 60 s, ending within 5 s can only come from
    // this answer.
    const ShouldStop stopOnThirdLook = [&] { return ++asked >= 3; };
    EXPECT_LT(timeOf([&] { EXPECT_FALSE(server->accept(60s, stopOnThirdLook)); }), 5s);

    // Named, not bound: a lambda cannot take a structured binding in every compiler yet.
    Ends ends = connectTo(*server, ".", "door");
    PipeConnection& served = ends.server;
    Message buffer(10);
    const Milliseconds readTook = timeOf([&] { EXPECT_FALSE(served.read(buffer, 100ms)); });
    EXPECT_GE(readTook, 100ms);
    EXPECT_LT(readTook, 5s);
    // Without the reset the count would still be 3 or more, and the read would stop at its first
    // look.
    asked = 0;
    EXPECT_LT(timeOf([&] { EXPECT_FALSE(served.read(buffer, 60s, stopOnThirdLook)); }), 5s);
    EXPECT_EQ(asked, 3);
}

TEST(NamedPipe, AClientThatConnectedBeforeTheServerWaitedIsTaken) {
    const test::TestSite site;
    auto server = PipeServer::create(".", "door");
    ASSERT_TRUE(server);
    auto early = connectPipe(".", "door", 1s);
    ASSERT_TRUE(early);
    ASSERT_TRUE(early->write(Message{9}, 1s));

    auto served = server->accept(1s);
    ASSERT_TRUE(served);
    EXPECT_EQ(readFrom(*served, 10), Message{9});
}

TEST(NamedPipe, AFolderPathLongerThanAnAddressHoldsWorks) {
    const test::TestSite site;
    const fs::path deep = site.path() / std::string(120, 'a') / std::string(120, 'b');
    fs::create_directories(deep);
    // A socket address on Linux has 108 bytes for its path, so this folder cannot be put into one
    // directly.
    ASSERT_GT(deep.string().size(), 200U);

    auto server = PipeServer::create(deep.string(), "door");
    ASSERT_TRUE(server);
    auto [client, served] = connectTo(*server, deep.string(), "door");
    ASSERT_TRUE(client.write(Message{4, 2}, 1s));
    EXPECT_EQ(readFrom(served, 10), (Message{4, 2}));
    EXPECT_TRUE(fs::exists(deep / "pipe" / "door"));
}

TEST(NamedPipe, OnlyThisUserMayEnterTheFolderAndTheSocketFileGoesWithTheServer) {
    const test::TestSite site;
    fs::create_directory("pipe");
    // The folder exists beforehand and is open to everyone, so create has to tighten it and not
    // just make a new one with the right mode.
    fs::permissions("pipe", fs::perms::all);
    {
        auto server = PipeServer::create(".", "door");
        ASSERT_TRUE(server);
        EXPECT_EQ(modeOf("pipe"), 0700U);
        EXPECT_EQ(modeOf("pipe/door"), 0600U);
    }
    // symlink_status does not follow links, so a dangling link left under the name would count as
    // present too.
    EXPECT_FALSE(fs::exists(fs::symlink_status("pipe/door")));
    EXPECT_FALSE(connectPipe(".", "door", 100ms));
}

TEST(NamedPipe, AStaleSocketIsReplacedButALiveServerAndOtherFilesAreKept) {
    const test::TestSite site;
    fs::create_directory("pipe");
    {
        // Closing a bound socket does not remove its file, which leaves a name that nobody listens
        // on.
        const int stale = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "pipe/door");
        ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
    }
    auto server = PipeServer::create(".", "door");
    ASSERT_TRUE(server);
    EXPECT_FALSE(PipeServer::create(".", "door"));
    // The refused second server must not have taken the first one's socket file away, so a client
    // still gets through.
    auto [client, served] = connectTo(*server, ".", "door");
    ASSERT_TRUE(client.write(Message{1}, 1s));
    EXPECT_EQ(readFrom(served, 10), Message{1});

    EXPECT_TRUE(fs::exists("pipe/door"));

    site.write("pipe/notes", "kept");
    EXPECT_FALSE(PipeServer::create(".", "notes"));
    EXPECT_EQ(site.read("pipe/notes"), "kept");
}

TEST(NamedPipe, NamesThatAreNoPlainNamesAreRefused) {
    const test::TestSite site;
    // The backslash is refused as well, although Linux allows it in a file name.
    for (const char* name : {"", "..", "a/b", "a\\b"}) {
        EXPECT_FALSE(PipeServer::create(".", name)) << name;
        EXPECT_FALSE(connectPipe(".", name, 10ms)) << name;
    }
}

TEST(NamedPipe, NoDescriptorOfThePipePassesToAChild) {
    const test::TestSite site;
    auto server = PipeServer::create(".", "door");
    ASSERT_TRUE(server);
    // Has to stay alive during the loop, or the two ends would be missing from the descriptors.
    auto ends = connectTo(*server, ".", "door");

    int checked = 0;
    for (const auto& entry : fs::directory_iterator{"/proc/self/fd"}) {
        std::error_code gone;
        // An entry whose link cannot be read gives an empty target and is skipped by the filter
        // below, as is the iterator's own descriptor on /proc.
        const std::string target = fs::read_symlink(entry.path(), gone).string();
        if (!target.starts_with("socket:") && !target.starts_with(site.path().string()))
            continue;
        EXPECT_TRUE(::fcntl(std::stoi(entry.path().filename()), F_GETFD) & FD_CLOEXEC) << target;
        ++checked;
    }
    // The exact count also keeps the test from passing when the filter matches nothing.
    EXPECT_EQ(checked, 5); // the server's socket, folder and lock, and both ends of the connection
}

// Only root can be another user for a moment. The folder is opened to everyone, so that only the server's own check
// stands between the stranger and the pipe.
TEST(NamedPipe, TheServerTakesNoClientOfAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    const test::TestSite site;
    auto server = PipeServer::create(".", "door");
    ASSERT_TRUE(server);
    fs::permissions("pipe", fs::perms::all);
    fs::permissions(site.path(), fs::perms::all);
    fs::permissions("pipe/door", fs::perms::all);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (site.path() / "pipe/door").string();
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, sizeof address.sun_path - 1); // the zeroed rest ends it
    // The child makes system calls and leaves by _exit, so it runs no destructors, which could
    // remove the site under the parent, and flushes no output twice.
    const pid_t stranger = ::fork();
    if (stranger == 0) {
        const std::uint8_t message[] = "stranger";
        const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        // The user changes before connect, because the system records the peer's user at that
        // moment. The send succeeds without an accept, as the message simply waits.
        const bool sent = ::setresuid(65534, 65534, 65534) == 0 &&
                          ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                          ::send(socket, message, sizeof message, 0) > 0;
        ::_exit(sent ? 0 : 1);
    }
    int status = 0;
    // Once the child has ended, its connection is queued ahead of the own client's, so the accept
    // below meets the stranger first.
    ASSERT_EQ(::waitpid(stranger, &status, 0), stranger);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the stranger could not connect";

    auto own = connectPipe(".", "door", 1s);
    ASSERT_TRUE(own);
    ASSERT_TRUE(own->write(Message{'o', 'w', 'n'}, 1s));
    // One call has to pass over the stranger and still return the own client, within the same
    // second.
    auto served = server->accept(1s);
    ASSERT_TRUE(served);
    EXPECT_EQ(readFrom(*served, 100), (Message{'o', 'w', 'n'}));
}

} // namespace
} // namespace platform
