#include "hardware_q7/protocol/NetworkSettings.h"

#include "hardware_q7/protocol/DeviceRunInfo.h"
#include "platform/Text.h"

namespace Q7 {
namespace {

using Block = DeviceConfigBlock;

// What the configuration command sends for each form, whatever the search answer held.
constexpr std::size_t baseBodyLength = 540;
constexpr std::size_t extendedBodyLength = Block::extendedSize + DeviceRunInfo::size;

std::optional<std::uint8_t> numberOf(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    return static_cast<std::uint8_t>(platform::leadingInteger(text));
}

// Fails the whole when a text that is given does not parse.
template <class Value>
bool takeOptional(const std::string& text, std::optional<Value>& into,
                  std::optional<Value> (*parse)(std::string_view)) {
    if (text.empty())
        return true;
    into = parse(text);
    return into.has_value();
}

void writeEndpoint(ByteWriter& out, std::size_t addressAt, std::size_t portAt, const Endpoint& endpoint) {
    out.bytes(addressAt, endpoint.address);
    out.u16be(portAt, endpoint.port);
}

} // namespace

std::optional<Endpoint> parseEndpoint(std::string_view text) {
    const auto fields = platform::split(text, ":");
    if (fields.size() != 2)
        return std::nullopt;
    const auto address = platform::parseIpv4(fields[0]);
    const auto port = fields[1].size() <= 5 ? platform::parseUnsigned(fields[1]) : std::nullopt;
    if (!address || !port || *port > UINT16_MAX)
        return std::nullopt;
    return Endpoint{*address, static_cast<std::uint16_t>(*port)};
}

std::optional<NetworkSettings> networkSettingsOf(const host::IpDeviceInfo& device, bool isExtended) {
    const auto ip = platform::parseIpv4(device.ip);
    const auto mask = platform::parseIpv4(device.mask);
    const auto gate = platform::parseIpv4(device.gate);
    if (!ip || !mask || !gate)
        return std::nullopt;

    NetworkSettings settings;
    settings.ip = *ip;
    settings.mask = *mask;
    settings.gate = *gate;
    if (!takeOptional(device.server, settings.server, parseEndpoint) ||
        (isExtended && !takeOptional(device.areaServer, settings.areaServer, parseEndpoint)))
        return std::nullopt;
    settings.groupNo = numberOf(device.groupNo);
    settings.deviceNo = numberOf(device.deviceNo);
    if (!device.name.empty())
        settings.name = std::string{platform::cutAtCharacter(device.name, Block::nameSize)};
    return settings;
}

void writeNetworkSettings(MutableBytes block, bool isExtended, const NetworkSettings& settings) {
    ByteWriter out{block};
    out.bytes(Block::ipAt, settings.ip);
    out.bytes(Block::maskAt, settings.mask);
    out.bytes(Block::gateAt, settings.gate);
    if (settings.server)
        writeEndpoint(out, Block::serverAt, Block::serverPortAt, *settings.server);
    if (isExtended && settings.areaServer)
        writeEndpoint(out, Block::areaServerAt, Block::areaServerPortAt, *settings.areaServer);
    if (settings.groupNo)
        out.u8(Block::groupNoAt, *settings.groupNo);
    if (settings.deviceNo)
        out.u8(Block::deviceNoAt, *settings.deviceNo);
    if (settings.name) {
        out.u8(Block::nameLengthAt, static_cast<std::uint8_t>(settings.name->size()));
        out.bytes(Block::nameAt, asBytes(*settings.name));
    }
    if (isExtended)
        deviceInfoBlockChecksums(block);
    else
        deviceInfoBlockChecksum(block);
}

OwnedBytes networkSettingsBody(Bytes answerBody, bool isExtended, const NetworkSettings& settings) {
    OwnedBytes body(isExtended ? extendedBodyLength : baseBodyLength);
    std::ranges::copy(atMost(answerBody, body.size()), body.begin());
    writeNetworkSettings(body, isExtended, settings);
    return body;
}

} // namespace Q7
