#include "hardware_q7/protocol/OptionVocabulary.h"

#include <gtest/gtest.h>

namespace Q7 {
namespace {

struct Case {
    const char* key;
    const char* value;
    const char* label;
};

TEST(OptionVocabulary, LabelsTheEndsOfEveryTableAndWhatLiesBeyond) {
    const Case cases[]{
        {"rpt", "2", "UDP"},
        {"rpt", "3", "未知"},
        {"ipalloc", "2", "PPPOE"},
        {"ipalloc", "3", "未知"},
        {"procmode", "0", "默认"},
        {"procmode", "4", "身份证及市民卡开门"},
        {"procmode", "5", "第6项(从1开始)"},
        {"procmode", "7", "第8项(从1开始)"},
        {"procmode", "-1", "第0项(从1开始)"},
        {"rightmode", "2", "无姓名有有效期"},
        {"rightmode", "3", "未知"},
        {"dir", "2", "出门"},
        {"dir", "5", "其它"},
        {"dir", "-1", "其它"},
        {"relayerstate", "2", "一直闭合"},
        {"relayerstate", "-1", "未知"},
        {"needrpt", "2", "上报并等待确认"},
        {"needrpt", "3", "未知"},
        {"fire", "1", "联动"},
        {"fire", "2", "未知"},
        {"signaldir", "2", "离开/常开类门磁"},
        {"signaldir", "3", "未知"},
        {"devtype", "16", "身份证全信息读头(兼容IC)"},
        {"devtype", "21", "银联POS机"},
        {"devtype", "22", "未知"},
        {"mode", "15", "备用4"},
        {"mode", "16", "未知"},
        {"specialmode", "7", "所有内部人员可用"},
        {"specialmode", "8", "未知"},
        {"wgformat", "14", "备用9"},
        {"wgformat", "15", "未知"},
        {"signaltype", "12", "防拆防暴检测"},
        {"signaltype", "13", "未知"},
    };
    for (const auto& [key, value, label] : cases)
        EXPECT_EQ(optionValueLabel(key, value), label) << key << ' ' << value;
}

TEST(OptionVocabulary, ReadsTheValueAsTheHostReadsANumber) {
    const Case cases[]{
        {"rpt", " 2 and more", "UDP"},
        {"rpt", "+1", "TCP客户端"},
        {"rpt", "", "TCP服务器"},
        {"rpt", "x2", "TCP服务器"},
        {"procmode", "99999999999", "第2147483648项(从1开始)"},
        {"procmode", "-99999999999", "第-2147483647项(从1开始)"},
    };
    for (const auto& [key, value, label] : cases)
        EXPECT_EQ(optionValueLabel(key, value), label) << key << " '" << value << "'";
}

TEST(OptionVocabulary, AKeyOutsideTheVocabularyHasNoLabels) {
    for (const char* key : {"DIR", "Dir", "dir ", "", "direction"})
        EXPECT_EQ(optionValueLabel(key, "1"), "") << key;
}

TEST(OptionVocabulary, ANumberGetsTheLabelOfItsDecimalText) {
    EXPECT_EQ(optionValueLabelText("procmode", 7), "第8项(从1开始)");
    EXPECT_EQ(optionValueLabelText("dir", 1), "进门");
    EXPECT_EQ(optionValueLabelText("mode", 16), "未知");
    EXPECT_EQ(optionValueLabelText("Mode", 1), "");
}

} // namespace
} // namespace Q7
