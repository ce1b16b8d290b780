#include "hardware_q7/protocol/OptionVocabulary.h"

#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <span>

namespace Q7 {
namespace {

using Labels = std::span<const char* const>;
using BeyondLabel = std::string (*)(int value);

std::string unknownLabel(int /*value*/) {
    return "未知";
}

std::string otherLabel(int /*value*/) {
    return "其它";
}

std::string numberedItemLabel(int value) {
    return platform::formatText("第%lld项(从1开始)", static_cast<long long>(value) + 1);
}

struct Vocabulary {
    std::string_view key;
    Labels labels; // for the values from 0 on
    BeyondLabel beyond = unknownLabel;
};

// clang-format off
constexpr std::array reportModes{"TCP服务器", "TCP客户端", "UDP"};
constexpr std::array ipAllocModes{"固定IP", "DHCP分配", "PPPOE"};
constexpr std::array processingModes{"默认", "二维码TRZ", "澄岚图书馆", "自助登记有屏显及黑名单", "身份证及市民卡开门"};
constexpr std::array rightModes{"废弃", "有姓名无有效期", "无姓名有有效期"};
constexpr std::array directions{"未知", "进门", "出门"};
constexpr std::array relayStates{"自主控制", "一直断开", "一直闭合"};
constexpr std::array reportChoices{"不上报", "上报", "上报并等待确认"};
constexpr std::array fireLinkages{"不联动", "联动"};
constexpr std::array signalDirections{"未知/常闭类门磁", "进入/常闭类门磁", "离开/常开类门磁"};

constexpr std::array deviceTypes{
    "无设备", "备用1(p)", "备用2(j-ic)", "备用3(x-ic)", "摄像头", "打印机", "条屏", "继电器", "条码枪",
    "IC读卡器", "IC读写器", "发/收卡机", "提示音模块(旧)", "无线透明传输设备", "迪文显示屏", "逻特DP288条屏",
    "身份证全信息读头(兼容IC)", "TTS语音模块", "华大(h)", "明华IC", "德卡(decard)", "银联POS机",
};

constexpr std::array workModes{
    "门继电器保持断开", "门继电器保持闭合", "设备自主验证", "身份证刷卡即开IC卡设备自主验证",
    "忽略刷卡(不实时上报)", "主机通则上报主机处理否则自主验证", "忽略刷卡(实时上报)", "刷任意卡即开",
    "IC卡自主验证身份证不鉴权", "刷卡自动授权出入(需信号)", "刷卡自动授权返回(先鉴权)",
    "刷卡自动授权返回(无条件)", "备用1", "备用2", "备用3", "备用4",
};

constexpr std::array specialModes{
    "未启用", "内部人员专用", "车辆专用", "临时卡专用", "贵宾卡专用", "员工卡专用", "学生卡专用",
    "所有内部人员可用",
};

constexpr std::array wiegandFormats{
    "默认", "剪切成WG26", "10进制区码WG26", "原始字符串(串口)", "16进制截低8位", "10进制截低8位",
    "强制转身份证(串口)", "5字节BCD码(串口)", "备用3", "备用4", "备用5", "备用6", "备用7", "备用8", "备用9",
};

constexpr std::array signalTypes{
    "无效", "红外通过感应", "开门按钮", "门磁信号", "消防联动开门", "车辆检测器", "防冲撞检测器",
    "进入区域检测", "离开区域检测", "自定义1检测", "自定义2检测", "待应用处理的事件", "防拆防暴检测",
};

constexpr auto vocabularies = std::to_array<Vocabulary>({
    {"rpt", reportModes},
    {"ipalloc", ipAllocModes},
    {"procmode", processingModes, numberedItemLabel},
    {"rightmode", rightModes},
    {"dir", directions, otherLabel},
    {"relayerstate", relayStates},
    {"needrpt", reportChoices},
    {"fire", fireLinkages},
    {"signaldir", signalDirections},
    {"devtype", deviceTypes},
    {"mode", workModes},
    {"specialmode", specialModes},
    {"wgformat", wiegandFormats},
    {"signaltype", signalTypes},
});
// clang-format on

} // namespace

std::string optionValueLabel(std::string_view key, std::string_view value) {
    return optionValueLabelText(
        key, static_cast<int>(std::clamp<std::int64_t>(platform::leadingInteger(value), INT_MIN, INT_MAX)));
}

std::string optionValueLabelText(std::string_view key, int value) {
    const auto* const found = std::ranges::find(vocabularies, key, &Vocabulary::key);
    if (found == vocabularies.end())
        return {};
    if (value >= 0 && static_cast<std::size_t>(value) < found->labels.size())
        return found->labels[static_cast<std::size_t>(value)];
    return found->beyond(value);
}

} // namespace Q7
