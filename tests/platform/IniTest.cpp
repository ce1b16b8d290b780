#include "platform/IniCache.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

namespace platform {
namespace {

TEST(Ini, EntriesAreReadAsWindowsReadsThem) {
    const IniDocument document{"stray=1\r\n"
                               "  [ Net ] ; the network\r\n"
                               "Port = 50000 \r\n"
                               "port=1\r\n"
                               ";hidden=1\r\n"
                               "list=a;b ; c\r\n"
                               "quoted= \"\" x \"\" \r\n"
                               "single='x'\r\n"
                               "half=\"x\r\n"
                               "sql=a=b\r\n"
                               "empty=\r\n"
                               "[乚]\r\n"
                               "丄=upper\r\n"
                               "乤=lower"};
    const std::vector<std::tuple<const char*, const char*, std::optional<std::string_view>>> cases{
        {"NET", "PORT", "50000"},
        {"net", "list", "a;b ; c"},
        {"net", "quoted", "\" x \""},
        {"net", "single", "x"},
        {"net", "half", "\"x"},
        {"net", "sql", "a=b"},
        {"net", "empty", ""},
        {"net", ";hidden", std::nullopt},
        {"", "stray", std::nullopt},
        {"\x81]",
         "\x81"
         "a",
         "lower"},
    };
    for (const auto& [section, key, value] : cases)
        EXPECT_EQ(document.find(section, key), value) << key;
}

TEST(Ini, AReadSeesEveryEditHoweverFastTheyFollow) {
    const test::TestSite site;
    for (int edit = 100; edit < 300; ++edit) {
        site.write("a.ini", "[s]\nk=" + std::to_string(edit));
        ASSERT_EQ(readIni("a.ini")->find("s", "k"), std::to_string(edit));
    }
    std::filesystem::remove("a.ini");
    EXPECT_FALSE(readIni("a.ini")->hasSection("s"));
}

TEST(Ini, AFileIsParsedAgainOnlyWhenItHasChanged) {
    const test::TestSite site;
    site.write("a.ini", "[s]\nk=1");
    EXPECT_TRUE(test::eventually([] { return readIni("a.ini") == readIni("a.ini"); }));

    site.write("a.ini", "[s]\nk=2");
    EXPECT_EQ(readIni("a.ini")->find("s", "k"), "2");
}

} // namespace
} // namespace platform
