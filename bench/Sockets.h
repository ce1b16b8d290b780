#pragma once

#include "platform/FileDescriptor.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

// Sockets of the benchmark's controllers, all on 127.0.0.1.
namespace bench {

using Clock = std::chrono::steady_clock;

// Bound to an address of its own, and connected to the port, so that it hears only that port.
platform::FileDescriptor udpController(std::uint16_t servicePort);

// Its connection begun but perhaps not finished; non-blocking.
platform::FileDescriptor tcpController(std::uint16_t servicePort);

std::uint16_t localPort(const platform::FileDescriptor& socket);

// A port of 127.0.0.1 that was free for both UDP and TCP just now.
std::uint16_t freePort();

bool sendAll(const platform::FileDescriptor& socket, std::span<const std::uint8_t> bytes);

// The next datagram, or what has come on a connection, waiting at most until `deadline`; empty when nothing came
// by then, or the connection has ended.
std::vector<std::uint8_t> receiveUntil(const platform::FileDescriptor& socket, Clock::time_point deadline);

} // namespace bench
