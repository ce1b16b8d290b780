#pragma once

#include "hardware_q7/protocol/Bytes.h"

namespace Q7 {

enum class Transport { udp, tcp };

// No package is longer than this, with its prefix.
constexpr std::size_t receiveBufferSize = 10'240;

// The single bytes of the link protocol. The service sends them without a prefix on either transport.
enum class LinkByte : std::uint8_t {
    check = 0xC9,      // a controller's keep-alive, and its answer
    greeting = 0xCA,   // to every new peer
    rightsWait = 0xCB, // the answer to a controller that has rights to fetch
};

struct Recognition {
    enum class Kind {
        // More bytes can make a package of it. Never said of a full buffer.
        incomplete,

        // Packages
        linkCheck,
        answerFrame,
        message,        // a report, an ID-card block or a text
        cutIdCardBlock, // a message too; `claimed` is the length of its extension text before the cut
        httpRequest,    // see convertHttpRequest

        // Faults, which cost all that is held
        badAnswerLength, // `claimed` is that length
        zeroPrefix,
        neverFits, // a package that no buffer can hold
        badPrefix, // nothing known can follow the prefix, which `claimed` is
        unknown,
    };

    Kind kind;
    std::size_t taken = 0; // how many of the held bytes are done with
    Bytes package{};       // within them, without prefix and terminator
    std::size_t claimed = 0;
};

// What stands at the front of `held`. Reads nothing else and changes nothing.
// On TCP a stream gives the same packages wherever it is cut, but for the two forms that have no end of their own
// and take all that is held: an HTTP-style request, and a long or binary text that starts with four digits.
Recognition recognise(Bytes held, Transport transport);

} // namespace Q7
