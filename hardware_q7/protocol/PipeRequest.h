#pragma once

#include "hardware_q7/protocol/Bytes.h"

#include <optional>

namespace Q7 {

// The head of every request a client writes to the pipe proxy; the payload follows it. Integers are little-endian,
// texts end with a zero byte inside their field.
//
//   offset size  field
//        0   24  target           "0" for an internal command, else a device's address text ("a.b.c.d:port")
//       24   20  selector         "0" = direct forward or internal command; empty = every connection; else a globalId
//       44    4  timeoutMs        how long to wait for answers; 0 stands for five seconds
//       48    4  expectedAnswers  answers after which a connection is complete; 0 = collect until the time-out
//       52    4  command          the internal command, 1 or 2
//       56    n  payload
struct PipeRequestHeader {
    static constexpr std::size_t targetAt = 0;
    static constexpr std::size_t targetSize = 24;
    static constexpr std::size_t selectorAt = 24;
    static constexpr std::size_t selectorSize = 20;
    static constexpr std::size_t timeoutMsAt = 44;
    static constexpr std::size_t expectedAnswersAt = 48;
    static constexpr std::size_t commandAt = 52;
    static constexpr std::size_t size = 56;

    std::string target;
    std::string selector;
    std::uint32_t timeoutMs = 0;
    std::uint32_t expectedAnswers = 0;
    std::uint32_t command = 0;
};

// The head and then the payload; nothing when `target` or `selector` leaves no room for its zero byte.
std::optional<OwnedBytes> encodePipeRequest(const PipeRequestHeader& header, Bytes payload);

// The head of a request; nothing when the request is shorter than the head, or `target` or `selector` lacks its
// zero byte. The payload is what follows PipeRequestHeader::size.
std::optional<PipeRequestHeader> decodePipeRequestHeader(Bytes request);

// The message that ends a request that brought no answer message.
inline constexpr std::string_view pipeEndMessage = "xxx";

} // namespace Q7
