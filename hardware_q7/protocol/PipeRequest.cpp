#include "hardware_q7/protocol/PipeRequest.h"

namespace Q7 {
namespace {

bool fitsWithZero(const std::string& text, std::size_t fieldSize) {
    return text.size() < fieldSize && text.find('\0') == std::string::npos;
}

bool endsWithinField(Bytes request, std::size_t at, std::size_t size) {
    const Bytes field = slice(request, at, size);
    return std::ranges::find(field, std::uint8_t{0}) != field.end();
}

} // namespace

std::optional<OwnedBytes> encodePipeRequest(const PipeRequestHeader& header, Bytes payload) {
    using H = PipeRequestHeader;
    if (!fitsWithZero(header.target, H::targetSize) || !fitsWithZero(header.selector, H::selectorSize))
        return std::nullopt;
    OwnedBytes request(H::size + payload.size());
    ByteWriter out{request};
    out.text(H::targetAt, H::targetSize, header.target);
    out.text(H::selectorAt, H::selectorSize, header.selector);
    out.u32le(H::timeoutMsAt, header.timeoutMs);
    out.u32le(H::expectedAnswersAt, header.expectedAnswers);
    out.u32le(H::commandAt, header.command);
    out.bytes(H::size, payload);
    return request;
}

std::optional<PipeRequestHeader> decodePipeRequestHeader(Bytes request) {
    using H = PipeRequestHeader;
    if (request.size() < H::size || !endsWithinField(request, H::targetAt, H::targetSize) ||
        !endsWithinField(request, H::selectorAt, H::selectorSize))
        return std::nullopt;
    const ByteReader in{request};
    return PipeRequestHeader{in.text(H::targetAt, H::targetSize), in.text(H::selectorAt, H::selectorSize),
                             in.u32le(H::timeoutMsAt), in.u32le(H::expectedAnswersAt), in.u32le(H::commandAt)};
}

} // namespace Q7
