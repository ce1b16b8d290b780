#include "tests/support/Frames.h"

#include "platform/Text.h"

#include <numeric>
#include <sstream>

namespace test {
namespace {

Frame bigEndianWord(std::size_t value) {
    return {static_cast<std::uint8_t>(value / 256), static_cast<std::uint8_t>(value)};
}

} // namespace

Frame bytes(std::string_view hex) {
    std::istringstream words{std::string{hex}};
    Frame frame;
    for (unsigned byte = 0; words >> std::hex >> byte;)
        frame.push_back(static_cast<std::uint8_t>(byte));
    return frame;
}

std::string hex(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes)
        text += platform::formatText(text.empty() ? "%02x" : " %02x", byte);
    return text;
}

void poke(Frame& frame, std::size_t at, std::string_view hex) {
    for (const std::uint8_t byte : bytes(hex))
        frame.at(at++) = byte;
}

std::string fromCommand(const Frame& request) {
    return hex(std::span{request}.subspan(28));
}

std::uint8_t byteSum(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0));
}

Frame answerFrame(std::uint8_t command, std::uint8_t result, const Frame& body, std::uint16_t sequence) {
    const auto low = [](std::size_t number) { return static_cast<std::uint8_t>(number); };
    Frame frame(16, 0xAA);
    frame.resize(26, 0xFF);
    frame.insert(frame.end(),
                 {low(sequence), low(sequence / 256U), command, result, low(body.size() / 256), low(body.size())});
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(byteSum(std::span{frame}.subspan(28)));
    return frame;
}

Frame text(std::string_view characters) {
    return {characters.begin(), characters.end()};
}

Frame join(const std::vector<Frame>& parts) {
    Frame joined;
    for (const Frame& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

Frame report(std::uint8_t kind, std::string_view payload) {
    return join({{0xC8, kind}, bigEndianWord(payload.size()), Frame(4), text(payload)});
}

Frame prefixed(const Frame& package) {
    return join({Frame(2), bigEndianWord(package.size()), package});
}

Frame idCardBlock(std::string_view extension) {
    Frame block = join({Frame(1295), text(extension), Frame(1)});
    poke(block, 0, "aa aa aa 96 69 05 08");
    return block;
}

} // namespace test
