#pragma once

#include "platform/FileDescriptor.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Q7 {

// Whether the service is stopping, when every wait of the exchange ends at once.
bool exchangeMustEnd();

// A TCP connection to the list server, closed with the object. Every wait is cut into short steps and ends when
// the service stops.
class UpdownConnection {
public:
    // Nothing when the address does not resolve, the server refuses, `timeout` passes or the service stops.
    static std::optional<UpdownConnection> open(const std::string& host, int port, std::chrono::milliseconds timeout);

    // Whether every byte was sent within `timeout`.
    bool sendAll(std::string_view bytes, std::chrono::milliseconds timeout) const;

    enum class End { marked, closed, timedOut, full, failed };

    // Appends what arrives to `held` until it holds `endMark` (lower-case ASCII, matched in any case), the server
    // closes, `timeout` passes or the service stops, or `limit` bytes are held.
    End receive(std::string& held, std::string_view endMark, std::size_t limit,
                std::chrono::milliseconds timeout) const;

private:
    explicit UpdownConnection(platform::FileDescriptor socket) : socket{std::move(socket)} {}

    platform::FileDescriptor socket;
};

} // namespace Q7
