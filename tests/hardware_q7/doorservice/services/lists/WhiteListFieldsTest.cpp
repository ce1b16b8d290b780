#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"

#include "hardware_q7/doorservice/services/lists/ListFile.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <malloc.h>

// Defined by the sanitizers' runtime, which replaces the C library's allocator: the bytes that the program has asked
// for and not freed, without the allocator's own overhead.
extern "C" [[gnu::weak]] std::size_t __sanitizer_get_current_allocated_bytes();

namespace Q7 {
namespace {

// Bytes in use on the heap, mapped blocks included.
std::size_t heapInUse() {
    if (__sanitizer_get_current_allocated_bytes != nullptr)
        return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Whether `heapInUse` sees allocations.
bool heapCanBeMeasured() {
    const std::size_t before = heapInUse();
    const auto block = std::make_unique<char[]>(8 << 20);
    block[0] = 1;
    return heapInUse() - before >= (8 << 20);
}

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
