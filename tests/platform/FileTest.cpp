#include "platform/File.h"

#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace platform {
namespace {

TEST(File, OnlyARegularFileIsRead) {
    const test::TestSite site;
    site.write("plain.bin", "abc");
    ASSERT_EQ(::mkfifo("pipe.bin", 0600), 0);
    EXPECT_EQ(readFile("plain.bin"), "abc");
    EXPECT_EQ(readFile("pipe.bin"), std::nullopt); // without a writer, and without waiting for one
    EXPECT_EQ(readFile("."), std::nullopt);
    EXPECT_EQ(readFile("missing.bin"), std::nullopt);
}

} // namespace
} // namespace platform
