#pragma once

#include "platform/FileDescriptor.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

// A named pipe of this computer: a Unix socket of sequenced packets, "pipe/NAME" below a folder, that only this
// user may reach. A message is one packet, so a reader always gets whole messages. Any length of folder path works.
// Every wait looks at its `shouldStop` at least every 25 ms; no descriptor here passes to a child process.
namespace platform {

using Milliseconds = std::chrono::milliseconds;

// Asked again and again while a call waits: once it gives true, the wait ends as a failure.
using ShouldStop = std::function<bool()>;

// One client's connection, seen from either end.
class PipeConnection {
public:
    explicit PipeConnection(FileDescriptor socket) : socket{std::move(socket)} {}

    // The length of the next message, which must fit into `buffer`; nothing after `timeout`, for a message that does
    // not fit (it is dropped), when the other end has gone, or once `shouldStop` says so.
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer, Milliseconds timeout,
                                    const ShouldStop& shouldStop = {});

    // Sends the bytes as one message. False after `timeout`, when the other end has gone, or once `shouldStop`
    // says so.
    bool write(std::span<const std::uint8_t> message, Milliseconds timeout, const ShouldStop& shouldStop = {});

    // Whether the other end has closed; one that has only shut down its sending side may still read. Does not wait.
    bool hasPeerLeft() const;

private:
    FileDescriptor socket;
};

// The server end: the one place where clients of the pipe connect.
class PipeServer {
public:
    // Makes `folder`/pipe (for this user only) and listens on `folder`/pipe/`name`, replacing a socket that a run
    // before left there. Nothing when `name` is no plain name, another server holds the name, a file that is no
    // socket has it, or the socket cannot be made.
    static std::optional<PipeServer> create(const std::string& folder, const std::string& name);

    // The next client of this user: nothing after `timeout` or once `shouldStop` says so. A client that connected
    // before the call is taken too.
    std::optional<PipeConnection> accept(Milliseconds timeout, const ShouldStop& shouldStop = {});

    ~PipeServer(); // removes the socket file
    PipeServer(PipeServer&& other) noexcept;
    PipeServer& operator=(PipeServer&&) = delete;

private:
    PipeServer(FileDescriptor socket, FileDescriptor folder, FileDescriptor lock, std::string name);

    FileDescriptor socket;
    FileDescriptor folder; // the pipe folder, which holds the socket file
    FileDescriptor lock;   // on `folder`/pipe/`name`.lock: the name is this server's
    std::string name;
};

// The client end: connects to `folder`/pipe/`name`, waiting at most `timeout` while the server has more clients
// waiting than it queues. Nothing when no server of this user listens there.
std::optional<PipeConnection> connectPipe(const std::string& folder, const std::string& name, Milliseconds timeout);

} // namespace platform
