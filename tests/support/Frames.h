#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Bytes as tests write them down. Nothing here uses the module's own codec, so the two check each other.
namespace test {

using Frame = std::vector<std::uint8_t>;

// From and to the form "55 aa 00".
Frame bytes(std::string_view hex);
std::string hex(std::span<const std::uint8_t> bytes);

// Writes the bytes given in that form over `frame`, from `at` on.
void poke(Frame& frame, std::size_t at, std::string_view hex);

// A request from its command byte on: what the checksum covers, and the checksum.
std::string fromCommand(const Frame& request);

std::uint8_t byteSum(std::span<const std::uint8_t> bytes);

// A well-formed frame from a controller.
Frame answerFrame(std::uint8_t command, std::uint8_t result = 1, const Frame& body = {}, std::uint16_t sequence = 1);

Frame text(std::string_view characters);
Frame join(const std::vector<Frame>& parts);

// A report as it travels on UDP, and any package as it travels on TCP.
Frame report(std::uint8_t kind, std::string_view payload = {});
Frame prefixed(const Frame& package);

// With the zero byte that ends its extension text.
Frame idCardBlock(std::string_view extension);

} // namespace test
