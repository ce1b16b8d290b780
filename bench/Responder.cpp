// The yardstick of the benchmark: on 127.0.0.1:PORT it answers each swipe with the remote-open frame and the
// acknowledgement, as the door service does for a holder who may pass, and does nothing else. It runs until it is
// ended by a signal.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::size_t headerSize = 32; // up to the body
constexpr std::uint8_t openCommand = 0x10;
constexpr std::uint8_t ackCommand = 0x4A;
constexpr unsigned openTensOfMilliseconds = 300;

constexpr std::size_t readerField = 5;
constexpr std::size_t doorField = 6;
constexpr std::size_t ackField = 15;

unsigned numberAt(std::string_view text, std::size_t field) {
    for (std::size_t skipped = 0; skipped < field; ++skipped) {
        const std::size_t bar = text.find('|');
        if (bar == std::string_view::npos)
            return 0;
        text.remove_prefix(bar + 1);
    }
    unsigned number = 0;
    for (const char digit : text.substr(0, text.find('|'))) {
        if (digit < '0' || digit > '9')
            break;
        number = number * 10 + static_cast<unsigned>(digit - '0');
    }
    return number;
}

std::vector<std::uint8_t> frame(std::uint8_t command, std::uint16_t sequence, std::vector<std::uint8_t> body) {
    std::vector<std::uint8_t> bytes(16, 0x55);
    bytes.resize(headerSize - 4, 0xFF);
    bytes[26] = static_cast<std::uint8_t>(sequence);
    bytes[27] = static_cast<std::uint8_t>(sequence >> 8U);
    bytes.insert(bytes.end(),
                 {command, 0, static_cast<std::uint8_t>(body.size() >> 8U), static_cast<std::uint8_t>(body.size())});
    bytes.insert(bytes.end(), body.begin(), body.end());
    std::uint8_t sum = 0;
    for (std::size_t at = headerSize - 4; at < bytes.size(); ++at)
        sum = static_cast<std::uint8_t>(sum + bytes[at]);
    bytes.push_back(sum);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    own.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
    own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket < 0 || ::bind(socket, reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0) {
        std::perror("bind");
        return 1;
    }
    std::array<char, 2048> received{};
    std::uint16_t sequence = 1;
    for (;;) {
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        const ssize_t size =
            ::recvfrom(socket, received.data(), received.size(), 0, reinterpret_cast<sockaddr*>(&peer), &peerSize);
        if (size <= 0)
            continue;
        const std::string_view text{received.data(), static_cast<std::size_t>(size)};
        const unsigned ackNo = numberAt(text, ackField);
        if (ackNo == 0)
            continue;
        const auto door = static_cast<std::uint8_t>(numberAt(text, doorField));
        const auto reader = static_cast<std::uint8_t>(numberAt(text, readerField));
        const auto open =
            frame(openCommand, 0xFFFF, {door, openTensOfMilliseconds >> 8U, openTensOfMilliseconds % 256, reader});
        const auto ack = frame(ackCommand, sequence,
                               {static_cast<std::uint8_t>(ackNo), static_cast<std::uint8_t>(ackNo >> 8U),
                                static_cast<std::uint8_t>(ackNo >> 16U), static_cast<std::uint8_t>(ackNo >> 24U)});
        sequence = static_cast<std::uint16_t>(sequence == 0xFFFF ? 1 : sequence + 1);
        for (const auto* bytes : {&open, &ack})
            ::sendto(socket, bytes->data(), bytes->size(), 0, reinterpret_cast<const sockaddr*>(&peer), peerSize);
    }
}
