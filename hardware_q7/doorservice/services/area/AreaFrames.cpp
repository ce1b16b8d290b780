#include "hardware_q7/doorservice/services/area/AreaFrames.h"

#include "hardware_q7/protocol/ControllerFrame.h"
#include "hardware_q7/protocol/DeviceRunInfo.h"
#include "hardware_q7/protocol/Request.h"
#include "platform/Text.h"

namespace Q7 {
namespace {

using Block = DeviceConfigBlock;
using Frame = ControllerFrame;

constexpr std::size_t targetAt = 32;
constexpr std::size_t cardHighAt = 36;
constexpr std::size_t cardLowAt = 40;
constexpr std::size_t directionAt = 45;

constexpr auto antibackAnswerCommand = ControllerCommand{answerTo(antibackQueryCommand)};

// Bytes of the built-in block that have no name in the block's layout.
constexpr std::size_t unnamedFillAt = Block::deviceNoAt + 1;
constexpr std::size_t unnamedFillSize = 14;
constexpr std::size_t networkTimeoutHighAt = Block::networkTimeoutAt + 1;
constexpr std::size_t gatePassTimeoutHighAt = Block::gatePassTimeoutAt + 1;

// Where a found block is shown at the computer's address.
constexpr std::array addressFields{Block::ipAt, Block::gateAt, Block::serverAt, Block::areaServerAt};
constexpr std::array savedAddressFields{Block::gateAt, Block::serverAt, Block::areaServerAt};

constexpr std::uint8_t formBits = 0x30;
constexpr std::uint8_t extendedFormBits = 0x10;

// The run information's right mode, a 32-bit word.
constexpr std::size_t rightModeAt = 864;

void putAddress(ByteWriter& out, std::size_t at, std::uint32_t address) {
    for (std::size_t index = 0; index < Block::ipSize; ++index)
        out.u8(at + index, static_cast<std::uint8_t>(address >> (24U - 8U * index)));
}

} // namespace

std::optional<AntibackQuery> readAntibackQuery(Bytes datagram) {
    if (datagram.size() != antibackQuerySize || Frame{datagram}.command() != antibackQueryCommand)
        return std::nullopt;
    const ByteReader in{datagram};
    return AntibackQuery{
        {in.u8(targetAt), in.u8(targetAt + 1)}, {in.u32le(cardHighAt), in.u32le(cardLowAt)}, in.u8(directionAt)};
}

std::string queryCardKey(CardWords card) {
    if (card.high == 0)
        return platform::formatText("%010u", card.low);
    const std::string id = platform::formatText("%08u%09u", card.high, card.low);
    return id + idCheckChar(id);
}

OwnedBytes antibackAnswer(const AntibackQuery& query, PassResult result) {
    OwnedBytes answer(Frame::sizeFor(0));
    const auto target = static_cast<std::uint16_t>(query.target[0] * 256U + query.target[1]);
    const MutableBytes frame = initRequestHeader(answer, target, antibackAnswerCommand);
    ByteWriter{frame}.u8(Frame::resultAt, static_cast<std::uint8_t>(result));
    putChecksum(frame, 0);
    return answer;
}

OwnedBytes controllerAnswer(std::uint8_t requestCommand, bool isDone, Bytes body) {
    OwnedBytes answer(Frame::sizeFor(body.size()));
    ByteWriter out{answer};
    out.fill(0, Frame::preambleSize, Frame::answerPreamble);
    out.fill(Frame::markerAt, Frame::commandAt - Frame::markerAt, 0xFF);
    out.u8(Frame::commandAt, static_cast<std::uint8_t>(requestCommand + 1));
    out.u8(Frame::resultAt, isDone ? 1 : 0);
    putBody(answer, body);
    return answer;
}

ConfigBlock builtInAreaServerBlock() {
    constexpr std::uint32_t loopback = 0x7F000001;
    constexpr std::uint16_t servicePort = 50000;
    ConfigBlock block{};
    ByteWriter out{block};
    const std::string_view name = "区域服务器";
    out.u8(Block::nameLengthAt, static_cast<std::uint8_t>(name.size()));
    out.text(Block::nameAt, Block::nameSize, name);
    out.bytes(Block::macAt, std::array<std::uint8_t, Block::macSize>{0x00, 0xAB, 0xCC, 0x65, 0xFF, 0xFE});
    putAddress(out, Block::ipAt, loopback);
    putAddress(out, Block::gateAt, loopback);
    putAddress(out, Block::serverAt, loopback);
    out.u16be(Block::devicePortAt, servicePort);
    out.u16be(Block::serverPortAt, servicePort);
    out.bytes(Block::reportModeAt, std::array<std::uint8_t, 4>{0x01, 0xFF, 0x01, 0xFE});
    out.fill(unnamedFillAt, unnamedFillSize, 0xFF);
    out.u8(networkTimeoutHighAt, 0x3C);
    out.u8(gatePassTimeoutHighAt, 0x05);
    out.text(Block::versionAt, Block::versionSize, "v9999");
    out.u8(Block::extendedMarkAt, Block::extendedMark);
    return block;
}

OwnedBytes searchAnswerBody(ConfigBlock block, std::optional<std::uint32_t> address, int rightMode) {
    ByteWriter edit{block};
    if (address) {
        for (const std::size_t at : addressFields)
            putAddress(edit, at, *address);
    }
    putAddress(edit, Block::maskAt, 0xFFFFFF00);
    edit.u8(Block::formAt, static_cast<std::uint8_t>((block[Block::formAt] & ~formBits) | extendedFormBits));
    edit.u8(Block::extendedMarkAt, Block::extendedMark);
    deviceInfoBlockChecksums(block);

    OwnedBytes body(Block::extendedSize + DeviceRunInfo::size);
    ByteWriter out{body};
    out.bytes(0, block);
    out.u32le(Block::extendedSize + rightModeAt, static_cast<std::uint32_t>(rightMode));
    return body;
}

ConfigBlock savedBlock(Bytes requestBlock) {
    ConfigBlock block{};
    ByteWriter out{block};
    out.bytes(0, slice(requestBlock, 0, block.size()));
    const Bytes ip = slice(requestBlock, Block::ipAt, Block::ipSize);
    for (const std::size_t at : savedAddressFields)
        out.bytes(at, ip);
    out.fill(Block::maskAt, Block::ipSize, 0xFF);
    return block;
}

} // namespace Q7
