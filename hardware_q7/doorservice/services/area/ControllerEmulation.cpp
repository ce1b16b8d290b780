#include "hardware_q7/doorservice/services/area/AreaLog.h"
#include "hardware_q7/doorservice/services/area/AreaServer.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/ControllerFrame.h"
#include "hardware_q7/protocol/ControllerTime.h"
#include "hardware_q7/protocol/DeviceRightRecord.h"
#include "host/TQString.h"
#include "platform/File.h"

#include <mutex>

namespace Q7 {
namespace {

using Frame = ControllerFrame;

const Setting<int> rightMode{IniFile::local, "common", "right-mode", 2};
const ReadOnce<int> wiegandKeysOfAdds{IniFile::local, "options", "force-3byte-card", 0};
const ReadOnce<int> wiegandKeysOfDeletes{IniFile::local, "options", "force-3byte-card", 0};

constexpr const char* romFolder = "data";
constexpr const char* romFile = "data\\rom.bin";

// How long a datagram must be for what its command reads: a search, a clock read and a clear read only the command
// byte (29 bytes); a save its whole block (224); an add its right record up to the flag word, which tells a 20-digit
// number (56); a delete both card words (40). Length field and checksum are not looked at.
constexpr std::size_t commandOnly = Frame::commandAt + 1;
constexpr std::size_t withBlock = Frame::bodyAt + DeviceConfigBlock::extendedSize;
constexpr std::size_t withCardWords = Frame::bodyAt + 8;
constexpr std::size_t withRightRecord = Frame::bodyAt + DeviceRightRecord::flagsAt + 4;

// The last block that the area server described itself with, for all area servers of the process.
std::mutex blockLock; // guards `areaServerBlock`
ConfigBlock areaServerBlock = builtInAreaServerBlock();

// A file shorter than a block leaves the rest as it was.
ConfigBlock blockAsSaved() {
    const std::lock_guard guard{blockLock};
    if (const auto saved = platform::readFile(romFile, areaServerBlock.size()))
        ByteWriter{areaServerBlock}.bytes(0, asBytes(*saved));
    return areaServerBlock;
}

std::optional<std::uint32_t> firstAddress(const std::vector<std::string>& addresses) {
    const std::uint32_t address = addresses.empty() ? 0 : host::TQString::GetIp(addresses.front());
    return address != 0 ? std::optional{address} : std::nullopt;
}

std::uint8_t commandOf(Bytes request) {
    return ByteReader{request}.u8(Frame::commandAt);
}

} // namespace

const std::array<AreaServer::Command, 6> AreaServer::commands{{
    {0x02, commandOnly, &AreaServer::search},
    {0x04, withBlock, &AreaServer::saveConfiguration},
    {0x28, commandOnly, &AreaServer::readTime},
    {0x12, withRightRecord, &AreaServer::addRight},
    {0x14, withCardWords, &AreaServer::deleteRight},
    {0x18, commandOnly, &AreaServer::clearRights},
}};

// A datagram that is shorter than what its command reads is logged and left unanswered.
std::optional<OwnedBytes> AreaServer::emulate(Bytes datagram) {
    serviceLog("%s", areaLogHead);
    std::optional<OwnedBytes> answer;
    if (datagram.size() < commandOnly) {
        serviceLog("数据包长度=%zu，没有命令字，忽略\n", datagram.size());
    } else {
        const std::uint8_t code = commandOf(datagram);
        serviceDebugLog("接收到命令字=%d，长度=%zu\n", code, datagram.size());
        const auto* const command = std::ranges::find(commands, code, &Command::code);
        if (command == commands.end())
            serviceLog("不支持的命令字%d(0x%02x)\n", code, code);
        else if (datagram.size() < command->size)
            serviceLog("命令字%d(0x%02x)的数据包长度=%zu，不足%zu字节，忽略\n", code, code, datagram.size(),
                       command->size);
        else
            answer = (this->*command->answer)(datagram);
    }
    serviceLog("%s", areaLogTail);
    return answer;
}

OwnedBytes AreaServer::search(Bytes request) {
    serviceLog("搜索设备\n");
    return controllerAnswer(commandOf(request), true,
                            searchAnswerBody(blockAsSaved(), firstAddress(machineAddresses()), rightMode.get()));
}

// A member, as the table's commands are, although it needs nothing of the object.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
OwnedBytes AreaServer::saveConfiguration(Bytes request) {
    serviceLog("保存配置\n");
    const ConfigBlock block = savedBlock(request.subspan(Frame::bodyAt));
    const bool isSaved = platform::createFolders(romFolder) && platform::replaceFile(romFile, asText(block));
    return controllerAnswer(commandOf(request), isSaved);
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
OwnedBytes AreaServer::readTime(Bytes request) {
    serviceLog("获取时间\n");
    return controllerAnswer(commandOf(request), true, nowAsBcd());
}

OwnedBytes AreaServer::addRight(Bytes request) {
    serviceLog("添加权限\n");
    const DeviceRightRecord record{request.subspan(Frame::bodyAt)};
    const std::string key = cardIdTextEx(record.bytes(), wiegandKeysOfAdds.get() != 0);
    return controllerAnswer(commandOf(request), state.grant(key, record.word16(DeviceRightRecord::remainCountAt)));
}

OwnedBytes AreaServer::deleteRight(Bytes request) {
    const CardWords card = readCardWords(request.subspan(Frame::bodyAt));
    serviceLog("删除权限high=%ld,low=%ld\n", long{static_cast<std::int32_t>(card.high)},
               long{static_cast<std::int32_t>(card.low)});
    const std::string key = cardIdText(card, wiegandKeysOfDeletes.get() != 0);
    return controllerAnswer(commandOf(request), state.revoke(key));
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
OwnedBytes AreaServer::clearRights(Bytes request) {
    serviceLog("清空权限\n");
    return controllerAnswer(commandOf(request), AreaState::clear());
}

} // namespace Q7
