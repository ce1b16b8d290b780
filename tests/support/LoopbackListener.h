#pragma once

#include "platform/FileDescriptor.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string_view>

// What the tests' TCP servers on loopback share.
namespace test {

// A socket that listens on a free port of 127.0.0.1. With `receiveBuffer`, the connections that it accepts take
// over that receive buffer size. Throws when it cannot be had.
platform::FileDescriptor listenOnLoopback(int backlog, std::optional<int> receiveBuffer = std::nullopt);

std::uint16_t portOf(const platform::FileDescriptor& socket);

// Whether the socket became readable before the stop or the deadline.
bool waitReadable(int socket, const std::stop_token& stop, std::chrono::steady_clock::time_point deadline);

// Whether every byte went out.
bool sendAll(int socket, std::string_view bytes);

} // namespace test
