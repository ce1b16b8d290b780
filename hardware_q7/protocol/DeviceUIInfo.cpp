#include "hardware_q7/protocol/DeviceUIInfo.h"

#include "hardware_q7/protocol/ControllerFrame.h"
#include "platform/Text.h"

#include <cstdlib>
#include <optional>

namespace Q7 {
namespace {

using Block = DeviceConfigBlock;
using platform::formatText;

std::string ipText(const ByteReader& block, std::size_t at) {
    const Bytes ip = block.bytes(at, Block::ipSize);
    return formatText("%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
}

std::string macText(const ByteReader& block) {
    const Bytes mac = block.bytes(Block::macAt, Block::macSize);
    return formatText("%02x.%02x.%02x.%02x.%02x.%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

template <std::size_t size>
std::array<std::uint8_t, size> dottedNumbers(std::string_view text, int base) {
    std::array<std::uint8_t, size> bytes{};
    const auto fields = platform::split(text, ".");
    for (std::size_t index = 0; index < std::min(size, fields.size()); ++index)
        bytes[index] = static_cast<std::uint8_t>(std::strtoul(std::string{fields[index]}.c_str(), nullptr, base));
    return bytes;
}

DeviceUIInfo decodeBaseFields(Bytes body) {
    const ByteReader block{body};
    DeviceUIInfo info;
    info.name = block.text(Block::nameAt, std::min<std::size_t>(block.u8(Block::nameLengthAt), Block::nameSize));
    info.mac = macText(block);
    info.ip = ipText(block, Block::ipAt);
    info.mask = ipText(block, Block::maskAt);
    info.gate = ipText(block, Block::gateAt);
    info.server = ipText(block, Block::serverAt);
    info.devicePort = block.u16be(Block::devicePortAt);
    info.serverPort = block.u16be(Block::serverPortAt);
    info.reportMode = block.u8(Block::reportModeAt);
    info.groupNo = block.u8(Block::groupNoAt);
    info.variant = block.u8(Block::variantAt);
    info.deviceNo = block.u8(Block::deviceNoAt);
    ByteWriter{info.serial}.bytes(0, block.bytes(Block::serialAt, Block::serialSize));
    info.ipAllocMode = ipAllocModeOf(body);
    info.blockForm = blockFormOf(body);
    info.boardType = block.u8(Block::boardTypeAt);
    info.networkTimeout = block.u16le(Block::networkTimeoutAt);
    info.gatePassTimeout = block.u16le(Block::gatePassTimeoutAt);
    info.ver = block.text(Block::versionAt, Block::versionSize);
    return info;
}

std::optional<DeviceUIInfo> decodeBaseAnswer(Bytes body) {
    if (body.size() < Block::baseSize + DeviceRunInfo::olderSize || !checkDeviceInfoBlock(body))
        return std::nullopt;
    DeviceUIInfo info = decodeBaseFields(body);
    info.runInfo = convertDeviceConfigHeader(body.subspan(Block::baseSize));
    return info;
}

std::optional<DeviceUIInfo> decodeExtendedAnswer(const ControllerFrame& frame) {
    const Bytes body = frame.body();
    const Bytes runInfo = body.subspan(Block::extendedSize);
    const bool isFull = runInfo.size() == DeviceRunInfo::size;
    const bool isCompact = runInfo.size() == DeviceRunInfo::olderSize;
    if (!(isFull || isCompact) || !checkDeviceInfoBlocks(body) || !frame.hasValidChecksum())
        return std::nullopt;

    DeviceUIInfo info = decodeBaseFields(body);
    const ByteReader block{body};
    info.areaServer = ipText(block, Block::areaServerAt);
    info.areaServerPort = block.u16be(Block::areaServerPortAt);
    if (isFull)
        ByteWriter{info.runInfo.bytes}.bytes(0, runInfo);
    else
        info.runInfo = convertDeviceConfigHeader(runInfo);
    info.runInfo.clearUnmarkedRightMode();
    return info;
}

} // namespace

int decodeDeviceInfoBlock(Bytes answer, DeviceUIInfo& info, bool& isExtended) {
    const ControllerFrame frame{answer};
    const Bytes body = frame.isWhole() ? frame.body() : Bytes{};
    isExtended = isExtendedBlock(body);
    auto decoded = isExtended ? decodeExtendedAnswer(frame) : decodeBaseAnswer(body);
    if (!decoded)
        return isExtended ? badExtendedAnswer : badBaseAnswer;
    info = std::move(*decoded);
    return 0;
}

std::uint16_t deviceNumberOf(const DeviceUIInfo& info) {
    const auto number = static_cast<std::uint16_t>(info.groupNo * 256 + info.deviceNo);
    return number != 0 ? number : ByteReader{macTextToBytes(info)}.u16be(Block::macSize - 2);
}

std::array<std::uint8_t, Block::macSize> macTextToBytes(const DeviceUIInfo& info) {
    return dottedNumbers<Block::macSize>(info.mac, 16);
}

std::array<std::uint8_t, Block::ipSize> ipTextToBytes(const DeviceUIInfo& info, AddressField which) {
    const std::array texts{&info.ip, &info.mask, &info.gate, &info.server, &info.areaServer};
    return dottedNumbers<Block::ipSize>(*texts.at(static_cast<std::size_t>(which)), 10);
}

const char* boardTypeName(std::uint8_t boardType) {
    struct BoardType {
        std::uint8_t code;
        const char* name;
    };
    static constexpr auto types =
        std::to_array<BoardType>({{0, "orrin"}, {5, "7300"}, {10, "c7700"}, {15, "tc7700"}, {255, "orrin"}});
    const auto* const found = std::ranges::find(types, boardType, &BoardType::code);
    return found == types.end() ? "unknown" : found->name;
}

std::string hardwareVersionText(const DeviceUIInfo& info) {
    constexpr std::array variants{"-A", "-B", "-C"};
    const char* const variant = info.variant < variants.size() ? variants[info.variant] : "";
    return info.ver + '-' + boardTypeName(info.boardType) + variant;
}

std::string deviceSerialText(const DeviceUIInfo& info) {
    const std::string_view text = asText(info.serial);
    if (info.blockForm == 0 && std::ranges::all_of(text, platform::isDigit))
        return std::string{text};
    constexpr std::uint32_t eightDigits = 100'000'000;
    const ByteReader serial{info.serial};
    return formatText("%08u%08u", serial.u32be(0) % eightDigits, serial.u32be(4) % eightDigits);
}

} // namespace Q7
