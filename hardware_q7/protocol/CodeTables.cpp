#include "hardware_q7/protocol/CodeTables.h"

#include <algorithm>
#include <array>
#include <span>

namespace Q7 {
namespace {

struct Code {
    std::int64_t value;
    const char* text;
};

// clang-format off
constexpr auto results = std::to_array<Code>({
    {0, "成功"},
    {2, "时段错误"},
    {3, "超次"},
    {4, "无权限"},
    {5, "读头错误"},
    {6, "过期"},
    {7, "工作模式禁止"},
    {8, "内部错误"},
    {9, "解析号码失败"},
    {10, "过闸超时"},
    {11, "反潜回"},
    {12, "不支持"},
    {13, "未知错误"},
    {14, "失败"},
    {16, "未注册或者注册过期"},
    {17, "密码错误"},
    {18, "错误的同步类型"},
    {19, "错误的同步消息格式"},
    {20, "同步数据限制"},
    {21, "同步数据数量或者序号不规范"},
    {22, "网络状态未知"},
    {23, "网络断开"},
    {24, "网络恢复"},
    {25, "网络检查重启芯片"},
    {26, "网络检查重启设备"},
    {27, "防冲撞"},
    {28, "门禁人工锁定"},
    {29, "多门互锁"},
    {30, "读写卡失败"},
    {31, "组号错误"},
    {32, "系统状态详情"},
    {33, "黑名单"},
    {34, "存储错误"},
    {35, "未授权"},
    {36, "在内人数过多"},
    {37, "年龄限制"},
    {38, "证件过期"},
    {41, "已挂失"},
});

constexpr auto systemStatuses = std::to_array<Code>({
    {0, "正常"},
    {0xF0, "内部错误"},
    {0xF1, "配置校验失败"},
    {0xF2, "系统时间错误请修改"},
    {0xF3, "权限数量异常请重启设备"},
    {0xF4, "资源冲突"},
    {0xF5, "拨号或者DHCP分配IP失败"},
    {0xF6, "资源不足"},
});

constexpr auto commands = std::to_array<Code>({
    {0x02, "设备搜索"},
    {0x04, "保存基本配置"},
    {0x06, "刷新统计"},
    {0x08, "清除统计"},
    {0x0A, "重启设备"},
    {0x0E, "保存门禁配置"},
    {0x10, "远程开门"},
    {0x12, "设置权限"},
    {0x14, "删除权限"},
    {0x16, "检查权限"},
    {0x18, "清除权限"},
    {0x1C, "设置上报"},
    {0x1E, "获取模式"},
    {0x20, "取内容"},
    {0x22, "写内容"},
    {0x24, "取门状态"},
    {0x26, "设置时间"},
    {0x28, "获取时间"},
    {0x32, "重新启动"},
    {0x34, "获取权限"},
    {0x36, "设置权限"},
    {0x38, "实时监控"},
    {0x40, "清除日志"},
    {0x42, "重新启动"},
    {0x44, "消息确认"},
    {0x48, "清除程序"},
    {0x50, "添加权限"},
    {0x60, "备份配置"},
    {0x62, "备份出厂设置"},
    {0x64, "恢复配置"},
    {0x66, "恢复出厂设置"},
    {0x70, "连接变化"},
    {0x80, "升级固件"},
    {0x84, "扩展电源开关"},
    {0x86, "迪文屏显示"},
    {0x88, "LED显示"},
    {0x90, "条屏提示语"},
    {0x92, "TTS放音"},
    {0x94, "文本指令"},
    {0xE0, "内部未知请求源"},
    {0xE1, "内部定时器"},
    {0xE2, "内部初始化"},
    {0xE3, "用户物理操作"},
    {0xE5, "系统启动"},
    {0xE6, "系统内部运行"},
    {0xF1, "填充日志测试"},
    {0xF3, "测试"},
    {0xFC, "参数错误"},
    {0xFD, "校验错误"},
    {0xFE, "格式错误"},
    {0xFF, "非法命令"},
});

constexpr auto recordTypes = std::to_array<Code>({
    {0, "没有数据"},
    {1, "事件记录"},
    {2, "刷卡记录"},
    {3, "操作日志"},
    {255, "无效记录"},
});

constexpr auto eventTypes = std::to_array<Code>({
    {0, "正常记录        "},
    {1, "信号状态变化事件"},
    {2, "测试记录        "},
    {3, "异常记录        "},
    {4, "消防联动        "},
    {5, "安全报警        "},
    {6, "调试            "},
    {7, "更新配置        "},
    {8, "系统维护        "},
    {9, "远程操作        "},
});

constexpr auto areas = std::to_array<Code>({
    {1, "外部"},
    {2, "内部"},
    {3, "机密区"},
});
// clang-format on

struct StatusFlags {
    const char* caption;
    unsigned firstBit;
    unsigned count;
    const char* end;
};

constexpr auto statusFlags = std::to_array<StatusFlags>({
    {"TCP/WEB网络连通:", 24, 1, ";"},
    {"WEBSOCK连通:", 26, 1, ";"},
    {"系统有故障:", 27, 1, ";"},
    {"串口设备在线:", 16, 4, ",;"},
    {"韦根设备在线:", 20, 4, ",;"},
    {"门已打开:", 4, 4, ",;"},
    {"门未关报警:", 0, 4, ";"},
    {"信号状态:", 8, 8, ";"},
    {"RS485设备在线:", 25, 1, ";"},
});

const char* lookUp(std::span<const Code> table, std::int64_t value, const char* fallback) {
    const auto found = std::ranges::find(table, value, &Code::value);
    return found == table.end() ? fallback : found->text;
}

} // namespace

const char* resultText(int result) {
    return lookUp(results, result, "未知");
}

const char* systemStatusText(std::uint32_t status) {
    return lookUp(systemStatuses, status, "未知");
}

const char* commandName(int command) {
    return lookUp(commands, command & 0xFF, "");
}

const char* recordTypeText(int type) {
    return lookUp(recordTypes, type, "未知类型");
}

const char* eventTypeText(int type) {
    return lookUp(eventTypes, type, "未知            ");
}

const char* yesNoText(bool flag) {
    return flag ? "是" : "否";
}

std::string deviceStatusText(std::uint32_t status) {
    std::string text;
    for (const StatusFlags& flags : statusFlags) {
        text += flags.caption;
        for (unsigned index = 0; index < flags.count; ++index) {
            text += yesNoText(((status >> (flags.firstBit + index)) & 1U) != 0);
            text += index + 1 < flags.count ? "," : flags.end;
        }
    }
    return text;
}

int areaCode(std::string_view name) {
    const auto* const found = std::ranges::find(areas, name, &Code::text);
    return found == areas.end() ? 0 : static_cast<int>(found->value);
}

} // namespace Q7
