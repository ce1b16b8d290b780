#include "hardware_q7/protocol/Recognition.h"

#include "hardware_q7/protocol/ControllerFrame.h"
#include "hardware_q7/protocol/HttpRequest.h"
#include "hardware_q7/protocol/IdCardBlock.h"
#include "hardware_q7/protocol/ReportHeader.h"

#include <array>

namespace Q7 {
namespace {

using Kind = Recognition::Kind;

constexpr Recognition incomplete{Kind::incomplete};

constexpr std::size_t prefixSize = 4;
constexpr std::size_t maxAnswerSize = 2000;
constexpr std::size_t maxPrefixedTextSize = 299;
constexpr std::size_t udpMarkSize = 8; // how many bytes tell an answer frame or a text
constexpr std::size_t tcpMarkSize = 4;

Recognition fault(Kind kind, Bytes held, std::size_t claimed = 0) {
    return {kind, held.size(), {}, claimed};
}

Recognition package(Kind kind, Bytes held, std::size_t size) {
    return {kind, size, held.first(size)};
}

// For a package of which fewer than `size` bytes are held.
Recognition await(Bytes held, std::size_t size) {
    return size <= receiveBufferSize ? incomplete : fault(Kind::neverFits, held);
}

bool isPrintable(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

bool isDigit(std::uint8_t byte) {
    return platform::isDigit(static_cast<char>(byte));
}

bool isAnswerPreamble(std::uint8_t byte) {
    return byte == ControllerFrame::answerPreamble;
}

bool startsWith(Bytes bytes, std::size_t count, bool (*test)(std::uint8_t)) {
    return bytes.size() >= count && std::ranges::all_of(bytes.first(count), test);
}

bool startsWith(Bytes bytes, std::string_view mark) {
    return asText(bytes).starts_with(mark);
}

bool startsLikeReport(Bytes bytes) {
    return !bytes.empty() && bytes.front() == ReportHeader::marker;
}

bool hasMark(Bytes body) {
    return startsLikeReport(body) || startsWith(body, IdCardBlock::mark);
}

// Whether `held` is the start of `size` bytes of printable ASCII and whole GBK characters.
bool canBecomeText(Bytes held, std::size_t size) {
    for (std::size_t at = 0; at < held.size(); ++at) {
        if (isPrintable(held[at]))
            continue;
        if (held[at] < 0x81 || held[at] > 0xFE || ++at == size)
            return false;
        if (at < held.size() && (held[at] < 0x40 || held[at] > 0xFE))
            return false;
    }
    return true;
}

Recognition recogniseIdCardBlock(Bytes held) {
    if (held.size() <= IdCardBlock::extensionAt)
        return incomplete;
    const std::size_t extensionSize = platform::upToZero(asText(held.subspan(IdCardBlock::extensionAt))).size();
    if (extensionSize > IdCardBlock::maxExtensionSize) {
        constexpr std::size_t size = IdCardBlock::extensionAt + IdCardBlock::maxExtensionSize;
        return {Kind::cutIdCardBlock, size, held.first(size), extensionSize};
    }
    const std::size_t size = IdCardBlock::extensionAt + extensionSize;
    return size == held.size() ? incomplete : Recognition{Kind::message, size + 1, held.first(size)};
}

Recognition recogniseUdpAnswer(Bytes held) {
    if (held.size() < ControllerFrame::bodyAt)
        return incomplete;
    const std::size_t size = ControllerFrame{held}.size();
    if (size > held.size())
        return await(held, size);
    return size > maxAnswerSize ? fault(Kind::badAnswerLength, held, size) : package(Kind::answerFrame, held, size);
}

Recognition recogniseUdpReport(Bytes held) {
    if (held.size() < ReportHeader::recordFlagAt)
        return incomplete;
    const std::size_t size = ReportHeader::size + ReportHeader{held}.payloadLength();
    return size > held.size() ? await(held, size) : package(Kind::message, held, size);
}

Recognition recogniseUdp(Bytes held) {
    if (LinkByte{held.front()} == LinkByte::check)
        return package(Kind::linkCheck, held, 1);
    if (startsWith(held, udpMarkSize, isAnswerPreamble))
        return recogniseUdpAnswer(held);
    if (startsLikeReport(held))
        return recogniseUdpReport(held);
    if (startsWith(held, IdCardBlock::mark))
        return recogniseIdCardBlock(held);
    if (isHttpRequest(asText(held)))
        return package(Kind::httpRequest, held, held.size());
    if (startsWith(held, udpMarkSize, isPrintable))
        return package(Kind::message, held, held.size());
    return fault(Kind::unknown, held);
}

// The body is judged by its own bytes, so it does not matter how much of the next package has arrived.
Recognition recogniseWholeBody(Bytes held, Bytes body) {
    const std::size_t taken = prefixSize + body.size();
    if (body.size() == 1 && LinkByte{body.front()} == LinkByte::check)
        return {Kind::linkCheck, taken, body};
    if (startsWith(body, tcpMarkSize, isAnswerPreamble)) {
        const ControllerFrame frame{body};
        if (body.size() > maxAnswerSize || !frame.isWhole())
            return fault(Kind::badAnswerLength, held, body.size());
        return {Kind::answerFrame, taken, body.first(frame.size())};
    }
    if (hasMark(body) || (body.size() <= maxPrefixedTextSize && canBecomeText(body, body.size())))
        return {Kind::message, taken, body};
    if (startsWith(body, tcpMarkSize, isDigit))
        return package(Kind::message, held, held.size());
    return fault(Kind::unknown, held);
}

bool canBecomeBody(Bytes start, std::size_t size) {
    return hasMark(start) || IdCardBlock::mark.starts_with(asText(start)) ||
           std::ranges::all_of(atMost(start, tcpMarkSize), isDigit) ||
           (size <= maxPrefixedTextSize && canBecomeText(start, size));
}

// For bytes that make no sense as a prefix.
Recognition recogniseUnprefixed(Bytes held, std::size_t prefix) {
    const std::string_view text = asText(held);
    if (held.size() < prefixSize) {
        const bool canGoOn = IdCardBlock::mark.starts_with(text) || httpMethod.starts_with(text);
        return canGoOn ? incomplete : fault(Kind::unknown, held);
    }

    const Bytes behindPrefix = held.subspan(prefixSize);
    if (startsLikeReport(behindPrefix) || startsWith(behindPrefix, tcpMarkSize, isAnswerPreamble))
        return fault(Kind::neverFits, held);
    if (startsWith(held, IdCardBlock::mark))
        return recogniseIdCardBlock(held);
    if (startsWith(behindPrefix, IdCardBlock::mark))
        return fault(Kind::neverFits, held);
    if (isHttpRequest(text))
        return package(Kind::httpRequest, held, held.size());
    if (text.starts_with(httpMethod) && platform::upToZero(text) == text)
        return await(held, held.size() + 1);
    return fault(Kind::badPrefix, held, prefix);
}

Recognition recogniseTcp(Bytes held) {
    // Of a prefix that is not whole yet, this is the least that it can become.
    std::array<std::uint8_t, prefixSize> prefixBytes{};
    ByteWriter{prefixBytes}.bytes(0, atMost(held, prefixSize));
    const std::size_t size = ByteReader{prefixBytes}.u32be(0);

    if (size > receiveBufferSize - prefixSize)
        return recogniseUnprefixed(held, size);
    if (held.size() < prefixSize)
        return incomplete;
    if (size == 0)
        return fault(Kind::zeroPrefix, held);
    const Bytes body = atMost(held.subspan(prefixSize), size);
    if (body.size() == size)
        return recogniseWholeBody(held, body);
    return canBecomeBody(body, size) ? incomplete : fault(Kind::badPrefix, held, size);
}

} // namespace

Recognition recognise(Bytes held, Transport transport) {
    if (held.empty())
        return incomplete;
    return transport == Transport::udp ? recogniseUdp(held) : recogniseTcp(held);
}

} // namespace Q7
