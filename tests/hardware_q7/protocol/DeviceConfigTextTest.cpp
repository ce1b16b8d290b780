#include "hardware_q7/protocol/DeviceConfigText.h"

#include "platform/Text.h"
#include "tests/support/SearchAnswers.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::poke;

std::vector<std::string> linesOf(std::string_view text) {
    const auto parts = platform::split(text, "\n");
    return {parts.begin(), parts.end()};
}

// A controller with a serial port, a Wiegand port, a relay, a signal input and a time zone set up, options 1, 33
// and 64 selected, and entries that the text does not show: the fifth serial port and the ninth time zone.
DeviceUIInfo configuredController() {
    constexpr std::size_t run = test::runInfoAt(test::SearchLayout::full);
    test::Frame body = test::searchBody(test::SearchLayout::full);
    poke(body, run + 0, "e8 03 00 00 f2 00 00 00 39 30 00 00 e6 03 00 00"); // logs, status, rights, report index
    poke(body, run + 20, "05 00 03 00 02 00 2c 01 11 00 00 01");            // in, out, inside, limit, device status
    poke(body, run + 32, "80 25 00 00 09");                                 // serial port 1: 9600 baud, IC reader
    poke(body, run + 40, "01 01 01 12 00 00 00 00 05 00 13");               // in, relay 1, report 1, format 2, ...
    poke(body, run + 56, "10 00 07 00 00 00 00 00 02");                     // work modes 2 and 3
    poke(body, run + 336, "00 c2 01 00 15");                                // serial port 5
    poke(body, run + 480, "05 02 00 0f 00 00 00 00 07 00 f1");              // Wiegand port 2
    poke(body, run + 684, "02 97 01 2c");                                   // relay 1
    poke(body, run + 708, "02 01 02 00");                                   // signal input 3
    poke(body, run + 740, "00 40 c0 8b 1f 01 02 03");                       // time zone 2: 08:00 to 17:30
    poke(body, run + 796, "00 40 00 48 7f 00 00 00");                       // time zone 9
    poke(body, run + 860, "01 00 00 80 01 00 00 00 01 00 00 00");           // options, right mode 1
    poke(body, run + 872, "07 03 0f 04 1e 06 02 0a 01 02 03 09 00 ee");
    DeviceUIInfo info;
    bool isExtended = false;
    EXPECT_EQ(decodeDeviceInfoBlock(test::answerFrame(0x03, 1, body), info, isExtended), 0);
    return info;
}

TEST(DeviceConfigText, ShowsEachSettingOfADecodedAnswerOnItsLine) {
    const std::string plainWiegand = "方向:未知,继电器:0,上报:0,格式:默认,模式1:门继电器保持断开,专用1:未启用,"
                                     "模式2:门继电器保持断开,专用2:未启用,模式3:门继电器保持断开,专用3:未启用;";
    const std::string plainPort = "波特率:0,设备:无设备," + plainWiegand;
    const std::string plainRelay = "=状态:自主控制,开门时长:0,上报:不上报,消防:不联动,时段状态:0=0";
    const std::string plainSignal = "=类型:无效,门号0,方向/类型=未知/常闭类门磁;";
    const std::string plainZone = "=00:00:00-00:00:00,星期0000000;预留:0,0,0";
    // Each long line is written in two pieces.
    const std::vector<std::string> expected{
        "服务运行=运行中",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
        "基本信息=产品序号:0000025600000042,设备名称:东门,设备标志:00510,固件版本:1.2.3-c7700-B,"
        "物理地址:00.ab.cc.65.01.fe,设备组号:3,设备序号:4",
        "通信信息=IP地址:192.168.0.107,子网掩码:255.255.255.0,网关:192.168.0.1,电脑地址:192.168.0.2,"
        "电脑端口:50000,设备端口:65534,区域服务器:10.0.0.9",
        "统计信息=权限数量:12345,日志数量:1000,上报索引:998,进统计:5,出统计:3,在内统计:2,在内限制:300",
        "设备状态=系统状态:242:系统时间错误请修改,权限格式:有姓名无有效期,上报模式:UDP,分配模式:PPPOE",
        "运行状态=TCP/WEB网络连通:是;WEBSOCK连通:否;系统有故障:否;串口设备在线:否,否,否,否,;"
        "韦根设备在线:否,否,否,否,;门已打开:是,否,否,否,;门未关报警:是,否,否,否;"
        "信号状态:否,否,否,否,否,否,否,否;RS485设备在线:否;",
        "扩展配置=网络超时:316,过闸超时:7秒,关门超时:30秒,未关门报警偏移:10,读卡:1-2-3,灯光:9,任务:6,"
        "扩展开门:2,处理模式:第8项(从1开始),自动授权:3个5分钟,延时开门:15个0.1秒,预留:4",
        "勾选选项=1;33;64;",
        "统计值=0,0,0,0,0,0,0,0,0,0,",
        "",
        "串口1=波特率:9600,设备:IC读卡器,方向:进门,继电器:1,上报:1,格式:10进制区码WG26,"
        "模式1:主机通则上报主机处理否则自主验证,专用1:临时卡专用,模式2:未知,专用2:所有内部人员可用,"
        "模式3:设备自主验证,专用3:未启用;",
        "串口2=" + plainPort,
        "串口3=" + plainPort,
        "串口4=" + plainPort,
        "",
        "韦根1=" + plainWiegand,
        "韦根2=方向:其它,继电器:2,上报:0,格式:未知,模式1:刷任意卡即开,专用1:内部人员专用,"
        "模式2:门继电器保持断开,专用2:未启用,模式3:门继电器保持断开,专用3:未启用;",
        "韦根3=" + plainWiegand,
        "韦根4=" + plainWiegand,
        "",
        "继电器1=状态:一直闭合,开门时长:3000,上报:上报,消防:联动,时段状态:5=2",
        "继电器2" + plainRelay,
        "继电器3" + plainRelay,
        "继电器4" + plainRelay,
        "",
        "信号1" + plainSignal,
        "信号2" + plainSignal,
        "信号3=类型:开门按钮,门号1,方向/类型=离开/常开类门磁;",
        "信号4" + plainSignal,
        "信号5" + plainSignal,
        "信号6" + plainSignal,
        "信号7" + plainSignal,
        "信号8" + plainSignal,
        "",
        "时段1" + plainZone,
        "时段2=08:00:00-17:30:00,星期0011111;预留:1,2,3",
        "时段3" + plainZone,
        "时段4" + plainZone,
        "时段5" + plainZone,
        "时段6" + plainZone,
        "时段7" + plainZone,
        "时段8" + plainZone,
        "", // the two empty lines that end the text, and what follows its last line feed
        "",
        "",
    };
    EXPECT_THAT(linesOf(formatDeviceConfig("运行中", configuredController())), testing::ElementsAreArray(expected));
}

TEST(DeviceConfigText, AControllersNameCannotStartALineOfItsOwn) {
    DeviceUIInfo info = configuredController();
    info.name = "A\r\n勾选选项=1;\x7F";
    const auto lines = linesOf(formatDeviceConfig("运行中", info));
    EXPECT_THAT(lines[1], testing::StartsWith("基本信息=产品序号:0000025600000042,设备名称:A  勾选选项=1; ,设备标志:"));
    EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& line) { return line.starts_with("勾选选项="); }), 1);
}

TEST(DeviceConfigText, AFreshRecordShowsAnUnknownServiceAnEmptyMacAndNoOptions) {
    const auto lines = linesOf(formatDeviceConfig("", DeviceUIInfo{}));
    ASSERT_EQ(lines.size(), 45U);
    EXPECT_EQ(lines[0], "服务运行=未知");
    EXPECT_EQ(lines[1], "基本信息=产品序号:0000000000000000,设备名称:,设备标志:00000,固件版本:-orrin-A,物理地址:,"
                        "设备组号:1,设备序号:1");
    EXPECT_EQ(lines[2], "通信信息=IP地址:,子网掩码:,网关:,电脑地址:,电脑端口:0,设备端口:0,区域服务器:");
    EXPECT_EQ(lines[4], "设备状态=系统状态:0:正常,权限格式:废弃,上报模式:TCP服务器,分配模式:固定IP");
    EXPECT_EQ(lines[6], "扩展配置=网络超时:0,过闸超时:5秒,关门超时:0秒,未关门报警偏移:0,读卡:0-0-0,灯光:0,任务:0,"
                        "扩展开门:0,处理模式:默认,自动授权:0个5分钟,延时开门:0个0.1秒,预留:0");
    EXPECT_EQ(lines[7], "勾选选项=");
}

TEST(DeviceConfigText, ShowsTheStatisticsOfTheRecordSignedAndUnsigned) {
    DeviceUIInfo info;
    info.statistics = {0xFFFFFFFF, 1, 2, 0x80000000, 0xFFFFFFFF, 5, 6, 7, 8, 0x80000000};
    EXPECT_EQ(linesOf(formatDeviceConfig("", info)).at(8), "统计值=-1,1,2,-2147483648,4294967295,5,6,7,8,2147483648,");
}

} // namespace
} // namespace Q7
