#include "hardware_q7/doorservice/utility/DevInfo.h"

#include "hardware_q7/doorservice/utility/FileData.h"
#include "hardware_q7/protocol/DeviceConfigBlock.h"
#include "hardware_q7/protocol/ServiceFrames.h"
#include "host/UdpCommunicator.h"

namespace Q7 {
namespace {

// The first datagram that `remote` sends back; empty when none comes in time.
OwnedBytes udpExchange(Bytes request, const ACE_INET_Addr& remote) {
    constexpr host::ICommunicator::Ticks timeout = std::chrono::seconds{2};
    host::MsgBuffer message;
    ByteWriter{message.data}.bytes(0, request);
    message.length = static_cast<std::uint32_t>(request.size());
    try {
        host::UdpCommunicator comm{remote};
        const bool isAnswered = comm.send(message) == 0 && comm.receive(message, timeout.count()) == 0;
        return isAnswered ? copyOf(message.bytes()) : OwnedBytes{};
    } catch (const std::system_error&) {
        return {};
    }
}

// The size that the body claims, even when it is too short for it.
std::size_t blockSizeOf(Bytes body) {
    OwnedBytes block = copyOf(body);
    block.resize(DeviceConfigBlock::extendedSize);
    return isExtendedBlock(block) ? DeviceConfigBlock::extendedSize : DeviceConfigBlock::baseSize;
}

std::string devInfoFile(int serial, const char* half) {
    return platform::formatText(".\\devInfo\\%05d-%s.bin", serial, half);
}

} // namespace

std::string devInfoConfigFile(int serial) {
    return devInfoFile(serial, "config");
}

std::string devInfoRunInfoFile(int serial) {
    return devInfoFile(serial, "runInfo");
}

int fetchDevInfo(std::string_view address, int serial) {
    const auto remote = host::parseAddress(address);
    if (!remote)
        return -1;
    const OwnedBytes answer = udpExchange(searchFrame(), *remote);
    const ControllerFrame frame{answer};
    if (!frame.isWhole() || !frame.hasValidChecksum())
        return -1;
    const Bytes body = frame.body();
    const std::size_t blockSize = blockSizeOf(body);
    if (body.size() < blockSize)
        return -1;

    platform::createFolder("devInfo");
    const bool stored = writeBinaryFileData(devInfoConfigFile(serial), body.first(blockSize)) == 0 &&
                        writeBinaryFileData(devInfoRunInfoFile(serial), body.subspan(blockSize)) == 0;
    return stored ? 0 : -1;
}

} // namespace Q7
