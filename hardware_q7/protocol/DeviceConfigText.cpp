#include "hardware_q7/protocol/DeviceConfigText.h"

#include "hardware_q7/protocol/CodeTables.h"
#include "hardware_q7/protocol/ControllerTime.h"
#include "hardware_q7/protocol/OptionVocabulary.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>

namespace Q7 {
namespace {

using Info = DeviceRunInfo;
using platform::formatText;

// The text shows fewer entries than some tables hold.
constexpr std::size_t shownSerialPorts = 4;
constexpr std::size_t shownTimeZones = 8;
constexpr int lastOption = 64;
constexpr int weekdayCount = 7;

std::string label(std::string_view key, int value) {
    return optionValueLabelText(key, value);
}

// The name is the controller's own bytes; a line break in it would start a line of the text.
std::string shownName(std::string_view name) {
    std::string shown{name};
    std::ranges::replace_if(
        shown, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }, ' ');
    return shown;
}

std::string basicLine(const DeviceUIInfo& info) {
    const auto mark = ByteReader{macTextToBytes(info)}.u16be(DeviceConfigBlock::macSize - 2);
    return formatText(
        "基本信息=产品序号:%s,设备名称:%s,设备标志:%05d,固件版本:%s,物理地址:%s,设备组号:%d,设备序号:%d\n",
        deviceSerialText(info).c_str(), shownName(info.name).c_str(), mark, hardwareVersionText(info).c_str(),
        info.mac.c_str(), info.groupNo, info.deviceNo);
}

std::string networkLine(const DeviceUIInfo& info) {
    return formatText("通信信息=IP地址:%s,子网掩码:%s,网关:%s,电脑地址:%s,电脑端口:%u,设备端口:%u,区域服务器:%s\n",
                      info.ip.c_str(), info.mask.c_str(), info.gate.c_str(), info.server.c_str(), info.serverPort,
                      info.devicePort, info.areaServer.c_str());
}

std::string countsLine(const Info& run) {
    return formatText("统计信息=权限数量:%u,日志数量:%u,上报索引:%u,进统计:%u,出统计:%u,在内统计:%u,在内限制:%u\n",
                      run.word(Info::rightCountAt), run.word(Info::logCountAt), run.word(Info::reportIndexAt),
                      run.halfWord(Info::entryCountAt), run.halfWord(Info::exitCountAt),
                      run.halfWord(Info::insideCountAt), run.halfWord(Info::insideLimitAt));
}

std::string statusLine(const DeviceUIInfo& info) {
    const std::uint32_t status = info.runInfo.word(Info::systemStatusAt);
    return formatText("设备状态=系统状态:%u:%s,权限格式:%s,上报模式:%s,分配模式:%s\n", status, systemStatusText(status),
                      label("rightmode", static_cast<int>(info.runInfo.word(Info::rightModeAt))).c_str(),
                      label("rpt", static_cast<int>(info.reportMode)).c_str(),
                      label("ipalloc", info.ipAllocMode).c_str());
}

std::string extendedLine(const DeviceUIInfo& info) {
    const Info& run = info.runInfo;
    const auto at = [&run](std::size_t offset) { return run.byte(offset); };
    return formatText(
        "扩展配置=网络超时:%u,过闸超时:%u秒,关门超时:%u秒,未关门报警偏移:%u,读卡:%u-%u-%u,灯光:%u,任务:%u,"
        "扩展开门:%u,处理模式:%s,自动授权:%u个5分钟,延时开门:%u个0.1秒,预留:%u\n",
        info.networkTimeout, info.gatePassTimeout, at(Info::doorCloseTimeoutAt), at(Info::openDoorAlarmOffsetAt),
        at(Info::cardReadingAt), at(Info::cardReadingAt + 1), at(Info::cardReadingAt + 2), at(Info::lightNumberAt),
        at(Info::taskNumberAt), at(Info::extendedOpeningAt), label("procmode", at(Info::processingModeAt)).c_str(),
        at(Info::autoAuthorisationAt), at(Info::delayedOpeningAt), at(Info::reservedNumberAt));
}

std::string optionsLine(const Info& run) {
    std::string text = "勾选选项=";
    for (int option = 1; option <= lastOption; ++option) {
        if (run.isOptionSelected(option))
            text += formatText("%d;", option);
    }
    return text + '\n';
}

std::string statisticsLine(const DeviceUIInfo& info) {
    constexpr std::size_t signedCount = 4;
    std::string text = "统计值=";
    for (std::size_t index = 0; index < info.statistics.size(); ++index) {
        const std::uint32_t value = info.statistics[index];
        text += index < signedCount ? formatText("%d,", static_cast<std::int32_t>(value)) : formatText("%u,", value);
    }
    return text + '\n';
}

std::string portSettingsText(const PortSettings& port) {
    std::string text = formatText("方向:%s,继电器:%u,上报:%u,格式:%s,", label("dir", port.direction).c_str(),
                                  port.relayNo, port.reportNo, label("wgformat", port.wiegandFormat).c_str());
    for (std::size_t index = 0; index < port.workModes.size(); ++index) {
        const bool isLast = index + 1 == port.workModes.size();
        text += formatText("模式%zu:%s,专用%zu:%s%s", index + 1, label("mode", port.workModes[index]).c_str(),
                           index + 1, label("specialmode", port.specialModes[index]).c_str(), isLast ? ";" : ",");
    }
    return text;
}

std::string serialPortLines(const Info& run) {
    std::string text;
    for (std::size_t index = 0; index < shownSerialPorts; ++index) {
        const SerialPort port = run.serialPort(index);
        text += formatText("串口%zu=波特率:%d,设备:%s,", index + 1, static_cast<std::int32_t>(port.baudRate),
                           label("devtype", port.deviceType).c_str()) +
                portSettingsText(port.settings) + '\n';
    }
    return text;
}

std::string wiegandPortLines(const Info& run) {
    std::string text;
    for (std::size_t index = 0; index < Info::wiegandPorts.count; ++index)
        text += formatText("韦根%zu=", index + 1) + portSettingsText(run.wiegandPort(index)) + '\n';
    return text;
}

std::string relayLines(const Info& run) {
    std::string text;
    for (std::size_t index = 0; index < Info::relays.count; ++index) {
        const Relay relay = run.relay(index);
        const RelayOptions options = run.relayOptions(index);
        text += formatText("继电器%zu=状态:%s,开门时长:%d,上报:%s,消防:%s,时段状态:%u=%u\n", index + 1,
                           label("relayerstate", static_cast<int>(relay.state)).c_str(), relay.openMilliseconds,
                           label("needrpt", options.reports ? 1 : 0).c_str(),
                           label("fire", options.followsFireAlarm ? 1 : 0).c_str(), options.zoneState,
                           options.otherZoneState);
    }
    return text;
}

std::string signalLines(const Info& run) {
    std::string text;
    for (std::size_t index = 0; index < Info::signalInputs.count; ++index) {
        const SignalInput input = run.signalInput(index);
        text += formatText("信号%zu=类型:%s,门号%u,方向/类型=%s;\n", index + 1, label("signaltype", input.type).c_str(),
                           input.doorNo, label("signaldir", input.direction).c_str());
    }
    return text;
}

// Highest weekday first.
std::string weekdayDigits(std::uint8_t mask) {
    std::string digits;
    for (int bit = weekdayCount - 1; bit >= 0; --bit)
        digits += (mask >> bit & 1) != 0 ? '1' : '0';
    return digits;
}

std::string timeZoneLines(const Info& run) {
    std::string text;
    for (std::size_t index = 0; index < shownTimeZones; ++index) {
        const TimeZone zone = run.timeZone(index);
        text += formatText("时段%zu=%s-%s,星期%s;预留:%u,%u,%u\n", index + 1, packedTimeText(zone.start).c_str(),
                           packedTimeText(zone.end).c_str(), weekdayDigits(zone.weekdays).c_str(), zone.reserved[0],
                           zone.reserved[1], zone.reserved[2]);
    }
    return text;
}

} // namespace

std::string formatDeviceConfig(const std::string& service, const DeviceUIInfo& info) {
    const Info& run = info.runInfo;
    return "服务运行=" + (service.empty() ? std::string{"未知"} : service) + '\n' + basicLine(info) +
           networkLine(info) + countsLine(run) + statusLine(info) +
           "运行状态=" + deviceStatusText(run.word(Info::deviceStatusAt)) + '\n' + extendedLine(info) +
           optionsLine(run) + statisticsLine(info) + '\n' + serialPortLines(run) + '\n' + wiegandPortLines(run) + '\n' +
           relayLines(run) + '\n' + signalLines(run) + '\n' + timeZoneLines(run) + "\n\n";
}

} // namespace Q7
