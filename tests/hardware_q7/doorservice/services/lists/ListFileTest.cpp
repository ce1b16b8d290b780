#include "hardware_q7/doorservice/services/lists/ListFile.h"

#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class ListFile : public testing::Test {
protected:
    // The fields of the entry, up to the last one that is not empty.
    static std::vector<std::string> fieldsOf(const std::string& key) {
        std::vector<std::string> fields = whiteListEntry(key).value_or(std::vector<std::string>{});
        while (!fields.empty() && fields.back().empty())
            fields.pop_back();
        return fields;
    }

    const test::TestSite site;
    ListSet set;
};

TEST_F(ListFile, EachLineIsABareKeyOrAKeyWithPositionalFields) {
    site.write("list.txt", "123=张三#456\r\n"
                           "124;old entry\r\n"
                           " \t ; only a comment\r\n"
                           "\r\n"
                           "  王五  \r\n"
                           "a=b=c\r\n"
                           "125 = x||y#\r\n"
                           "126=\n"
                           "珅|1\r\n"
                           "127=珅#錦|\r\n"
                           "128=n;u#v\r\n"
                           "last");
    ASSERT_EQ(loadListFile(set, "list.txt", nullptr), 0);

    EXPECT_THAT(set, ElementsAre("123", "124", "125 ", "126", "127", "128", "a", "last", "珅|1", "王五"));
    EXPECT_THAT(fieldsOf("123"), ElementsAre("张三", "456"));
    EXPECT_EQ(getWhiteListField("123", ListField::userId), "456");
    EXPECT_THAT(fieldsOf("a"), ElementsAre("b=c"));
    EXPECT_THAT(fieldsOf("125 "), ElementsAre(" x", "", "y"));
    EXPECT_TRUE(whiteListEntry("126"));
    EXPECT_THAT(fieldsOf("126"), IsEmpty());
    EXPECT_THAT(fieldsOf("127"), ElementsAre("珅", "錦"));
    EXPECT_THAT(fieldsOf("128"), ElementsAre("n"));
    for (const char* bare : {"124", "珅|1", "王五", "last"})
        EXPECT_FALSE(whiteListEntry(bare)) << bare;
}

TEST_F(ListFile, AKeyReadAgainHasOnlyItsNewFieldsAndOtherEntriesStay) {
    site.write("first.txt", "1=张三#7#男\n2=李四#8\n");
    site.write("second.txt", "1=王五\n");
    ASSERT_EQ(loadListFile(set, "first.txt", nullptr), 0);
    ListSet again;
    ASSERT_EQ(loadListFile(again, "second.txt", nullptr), 0);
    EXPECT_THAT(again, ElementsAre("1"));
    EXPECT_THAT(fieldsOf("1"), ElementsAre("王五"));
    EXPECT_THAT(fieldsOf("2"), ElementsAre("李四", "8"));
}

TEST_F(ListFile, AKeyIsConvertedWhenTheMapHoldsItsLength) {
    site.write("list.txt", "12345678\n123=n#1\n1234\n87654321=x\n");
    const NumberConversion conversion{{8, 1}, {3, 2}};
    ASSERT_EQ(loadListFile(set, "list.txt", &conversion), 0);
    EXPECT_THAT(set, ElementsAre("0000000123", "1234", "1315027968", "2977904901"));
    EXPECT_THAT(fieldsOf("0000000123"), ElementsAre("n", "1"));
    EXPECT_THAT(fieldsOf("2977904901"), ElementsAre("x"));
    EXPECT_FALSE(whiteListEntry("123"));
}

TEST_F(ListFile, ALongLineIsOneEntry) {
    const std::string longKey(1'100, '7');
    const std::string keyBeforeFields(1'030, '8');
    const std::string longName(2'000, 'n');
    site.write("list.txt", longKey + "\r\n" + keyBeforeFields + "=" + longName + "#42\r\nk\r\n");
    ASSERT_EQ(loadListFile(set, "list.txt", nullptr), 0);
    EXPECT_THAT(set, ElementsAre(longKey, keyBeforeFields, "k"));
    EXPECT_THAT(fieldsOf(keyBeforeFields), ElementsAre(longName, "42"));
}

TEST_F(ListFile, AFileThatCannotBeOpenedFailsAndAnEmptyOneGivesNoEntry) {
    set.insert("kept");
    EXPECT_EQ(loadListFile(set, "missing.txt", nullptr), -1);
    site.write("empty.txt", "");
    EXPECT_EQ(loadListFile(set, "empty.txt", nullptr), 0);
    EXPECT_THAT(set, ElementsAre("kept"));
}

} // namespace
} // namespace Q7
