#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"

#include "hardware_q7/doorservice/services/lists/ListFile.h"
#include "tests/support/Heap.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::heapCanBeMeasured;
using test::heapInUse;

TEST(WhiteListFields, AHundredThousandEntriesWithNameAndUserIdStayWellWithinTheirBudget) {
    if (!heapCanBeMeasured())
        GTEST_SKIP() << "the heap cannot be measured here";
    const test::TestSite site;
    constexpr int entries = 100'000;
    std::string lines;
    for (int at = 0; at < entries; ++at)
        lines += std::to_string(3'000'000'000 + at) + "=张" + std::to_string(at % 1000) + "#" +
                 std::to_string(100'000 + at) + "\r\n";
    site.write("list.txt", lines);
    lines = {};

    const std::size_t before = heapInUse();
    ListSet set;
    ASSERT_EQ(loadListFile(set, "list.txt", nullptr), 0);
    const std::size_t grown = heapInUse() - before;

    ASSERT_EQ(set.size(), static_cast<std::size_t>(entries));
    EXPECT_EQ(getWhiteListField("3000099999", ListField::name), "张999");
    EXPECT_EQ(getWhiteListField("3000099999", ListField::userId), "199999");
    EXPECT_EQ(whiteListEntry("3000000007")->size(), static_cast<std::size_t>(listFieldCount));
    // The list and the entries' fields; the process has 64 MB for all it holds.
    EXPECT_LT(grown, std::size_t{24} << 20);
    RecordProperty("heapBytesForTheListAndItsFields", std::to_string(grown));
    std::cout << "heap grown by " << grown << " bytes for " << entries << " entries\n";
}

} // namespace
} // namespace Q7
