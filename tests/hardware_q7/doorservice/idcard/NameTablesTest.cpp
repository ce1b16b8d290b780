#include "hardware_q7/doorservice/idcard/NameTables.h"

#include <gmock/gmock.h>

#include <set>
#include <thread>

namespace Q7 {
namespace {

TEST(NameTables, HoldEveryCodeOnce) {
    const auto codes = [](std::span<const NameRow> rows) {
        std::set<std::string_view> unique;
        for (const NameRow& row : rows)
            unique.insert(row.code);
        return unique.size();
    };
    EXPECT_EQ(nationalityRows().size(), 58U);
    EXPECT_EQ(codes(nationalityRows()), 58U);
    EXPECT_EQ(countryRows().size(), 239U);
    EXPECT_EQ(codes(countryRows()), 239U);
}

TEST(NameTables, NameACodeAsItStandsOrAnswerUnknown) {
    const std::vector<std::pair<std::string_view, std::string_view>> nationalities{
        {"01", "汉"},       {"05", "维吾尔"}, {"36", "毛难"}, {"46", "崩龙"}, {"56", "基诺"}, {"97", "其他"},
        {"98", "外国血统"}, {"00", "未知"},   {"57", "未知"}, {"1", "未知"},  {"", "未知"},   {"01 ", "未知"},
    };
    for (const auto& [code, name] : nationalities)
        EXPECT_EQ(nationalityName(code), name) << code;

    const std::vector<std::pair<std::string_view, std::string_view>> countries{
        {"CHN", "中国"},
        {"HKG", "香港"},
        {"TWN", "台湾"},
        {"RUS", "俄罗斯联邦"},
        {"FLK", "福克兰群岛(马尔维纳斯)"},
        {"SGS", "南乔治亚岛和南桑德韦奇岛"},
        {"ROM", "罗马尼亚"},
        {"TMP", "东帝汶"},
        {"YUG", "南斯拉夫"},
        {"ANT", "荷属安的列斯"},
        {"ROU", "未知"},
        {"SRB", "未知"},
        {"TLS", "未知"},
        {"SSD", "未知"},
        {"usa", "未知"},
        {"CHN ", "未知"},
        {"", "未知"},
    };
    for (const auto& [code, name] : countries)
        EXPECT_EQ(countryName(code), name) << code;
}

TEST(NameTables, FirstLookupsFromTwoThreadsAtOnceAgree) {
    std::string_view first;
    std::string_view second;
    std::thread other{[&] { first = countryName("USA"); }};
    second = countryName("USA");
    EXPECT_EQ(nationalityName("02"), "蒙古");
    other.join();
    EXPECT_EQ(first, "美国");
    EXPECT_EQ(second, "美国");
}

} // namespace
} // namespace Q7
