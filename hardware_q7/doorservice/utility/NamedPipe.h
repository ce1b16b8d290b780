#pragma once

#include "hardware_q7/protocol/Bytes.h"
#include "platform/NamedPipe.h"

#include <optional>
#include <string>
#include <string_view>

namespace Q7 {

// Whether a pipe server names this computer, the only one whose pipes can be reached: "127.0.0.1", "localhost", "."
// and this computer's host name, in any case.
bool isThisComputer(std::string_view server);

// The door service's named pipe "pipe/NAME" in the service folder. One object is either the server end, which takes
// one client at a time, or nothing; a client transaction needs no object (Call). Every wait of the server end ends
// when the service stops. Not for use by two threads at once.
class CNamedPipe {
public:
    static constexpr std::size_t callAnswerSize = 2048;
    // The longest that one step of a client's transaction, or one read or write of the server end, may wait.
    static constexpr platform::Milliseconds stepTimeout{5000};

    // The server end in the service folder; false when it cannot be made, for example while another server has the
    // name.
    bool Create(const std::string& name);
    bool isOpen() const { return server.has_value(); }

    // Takes the next client, in place of the one before; false after `timeout` or once the service stops.
    bool waitForClient(platform::Milliseconds timeout);
    // From and to the client taken last; false, or nothing, without one.
    std::optional<std::size_t> read(MutableBytes buffer);
    bool write(Bytes message);
    void disconnect() { client.reset(); }

    // One transaction with the server `server`'s pipe `name`: the request as one message, then one answer of at most
    // `callAnswerSize` bytes, whose length it returns. Nothing when the server is not this computer (which is
    // logged), no server listens, a step does not end in time, or the answer does not fit.
    static std::optional<std::size_t> Call(const std::string& server, const std::string& name, Bytes request,
                                           std::span<std::uint8_t, callAnswerSize> answer);

private:
    std::optional<platform::PipeServer> server;
    std::optional<platform::PipeConnection> client;
};

} // namespace Q7
