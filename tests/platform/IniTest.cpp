/*
 * Checks that INI files are read by the Windows rules, cached without missing an edit, and written
 * with as little change as possible. writeIniValue edits the file on disk and readIni then has to
 * show the new value, so most write tests check both the exact bytes and a fresh read. The tests
 * with locks and threads cover writers that meet on one file.
 */
#include "platform/IniCache.h"
#include "platform/IniWriter.h"
#include "tests/support/FileModes.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace platform {
namespace {

TEST(Ini, EntriesAreReadAsWindowsReadsThem) {
    // Of the two entries named port the first counts, blanks around names and values are dropped,
    // and a semicolon starts a comment only at the start of a line. One pair of matching quotes is
    // taken off, so the doubled ones leave \" x \" with its inner quotes and blanks. An entry
    // before the first section is not found.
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
    // The last case looks up the section and key by their bytes. The two keys in that section
    // differ only in a second byte, 'A' against 'a', so ignoring letter case must not reach into
    // double-byte characters.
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
    // All 200 contents have the same length and follow within moments, so neither size nor a
    // coarse time stamp is enough to tell them apart.
    for (int edit = 100; edit < 300; ++edit) {
        site.write("a.ini", "[s]\nk=" + std::to_string(edit));
        ASSERT_EQ(readIni("a.ini")->find("s", "k"), std::to_string(edit));
    }
    std::filesystem::remove("a.ini");
    // A missing file reads as an empty document, not as a null pointer.
    EXPECT_FALSE(readIni("a.ini")->hasSection("s"));
}

TEST(Ini, AFileIsParsedAgainOnlyWhenItHasChanged) {
    const test::TestSite site;
    site.write("a.ini", "[s]\nk=1");
    // Compares the pointers, which are equal only if the second read got the cached document. It
    // is tried repeatedly because a file changed a moment ago may still be parsed anew.
    EXPECT_TRUE(test::eventually([] { return readIni("a.ini") == readIni("a.ini"); }));

    site.write("a.ini", "[s]\nk=2");
    EXPECT_EQ(readIni("a.ini")->find("s", "k"), "2");
}

TEST(Ini, AWriteKeepsEveryOtherLine) {
    const test::TestSite site;
    // A shorter value is padded with blanks to the old length, 1234 becoming 42 and two blanks, so
    // the bytes after it stay in place. A new entry goes after the last entry of its section,
    // ahead of blank lines and comments that lead to the next one. Existing line ends are kept.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"", "[s]\r\nk=42\r\n"},
        {"[t]\r\nk=1", "[t]\r\nk=1\r\n[s]\r\nk=42\r\n"},
        {"[S]\r\n;k=1\r\n K =7\r\nk=8\r\n", "[S]\r\n;k=1\r\n K =42\r\nk=8\r\n"},
        {"[s]\nk=1234\nz=1", "[s]\nk=42  \nz=1"},
        {"[s]\na=1\n\n; about t\n[t]\nk=1\n", "[s]\na=1\nk=42\n\n; about t\n[t]\nk=1\n"},
        {"[s]\n[t]\n[s]\nk=1", "[s]\n[t]\n[s]\nk=42"},
    };
    for (const auto& [before, after] : cases) {
        // The empty case writes no file, so the write has to create it.
        if (*before != 0)
            site.write("a.ini", before);
        EXPECT_TRUE(writeIniValue("a.ini", "s", "k", "42"));
        EXPECT_EQ(site.read("a.ini"), after);
        EXPECT_EQ(readIni("a.ini")->find("s", "k"), "42");
    }
    // Each of these would read back as something else: a line break adds a second entry, '=' ends
    // the key early, ']' ends the section name, and a leading ';' or '[' makes a comment or a
    // section.
    for (const auto& [section, key, value] : std::vector<std::array<const char*, 3>>{
             {"s", "k", "1\nadmin=1"}, {"s", "a=b", "1"}, {"x]y", "k", "1"}, {"s", ";k", "1"}, {"s", "[k", "1"}})
        EXPECT_FALSE(writeIniValue("a.ini", section, key, value)) << key;
    EXPECT_TRUE(writeIniValue("a.ini", "\xD5\x5D", "\xD5\x5B", "1")) << "second bytes that look like ] and [";
    EXPECT_EQ(readIni("a.ini")->find("\xD5\x5D", "\xD5\x5B"), "1");
    EXPECT_FALSE(writeIniValue("missing\\a.ini", "s", "k", "1"));
}

TEST(Ini, AnEntryAppendedToALargeFileLeavesTheFileInPlaceAndWithinOneSector) {
    const test::TestSite site;
    std::string content = "[other]\r\nx=1\r\n[s]\r\n";
    for (int key = 0; content.size() < 5000; ++key)
        content += "key" + std::to_string(key) + "=value\r\n";
    // Fills up with zero bytes to 5115, and the line end makes 5117. The seven bytes of the entry
    // would reach 5124, so three blanks go first and the entry starts exactly at 5120.
    content.resize(5115);
    content += "\r\n"; // "new=1\r\n" would cross the sector boundary at 5120
    site.write("a.ini", content);
    // The inode stays the same when a file is written in place and changes when a new file is
    // renamed over it.
    const auto inode = [] {
        struct stat status {};
        EXPECT_EQ(::stat("a.ini", &status), 0);
        return status.st_ino;
    };
    const auto before = inode();

    EXPECT_TRUE(writeIniValue("a.ini", "s", "new", "1"));
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(site.read("a.ini"), content + "   new=1\r\n");
    EXPECT_EQ(readIni("a.ini")->find("s", "new"), "1");

    EXPECT_TRUE(writeIniValue("a.ini", "other", "y", "2")) << "not the last section: the file is replaced";
    EXPECT_NE(inode(), before);
    EXPECT_EQ(readIni("a.ini")->find("other", "y"), "2");
}

TEST(Ini, AWriteKeepsTheFilesPermissionsAndLinks) {
    namespace fs = std::filesystem;
    const test::TestSite site;
    site.write("secret/real.ini", "[db]\npassword=x\n");
    fs::permissions("secret/real.ini", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("secret/real.ini", "a.ini");

    EXPECT_TRUE(writeIniValue("a.ini", "db", "k", "1"));
    // The write went through the link to the real file, and the new line took over its plain \n
    // ending.
    EXPECT_EQ(site.read("secret/real.ini"), "[db]\npassword=x\nk=1\n");
    EXPECT_EQ(fs::status("secret/real.ini").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Ini, AWriteFailsWhenItCannotTakeTheFoldersLock) {
    const test::TestSite site;
    site.write("locked/a.ini", "[a]\r\nk=1\r\n");
    {
        // Needed because a privileged user would pass the permission check and get the lock
        // anyway.
        const test::WithoutOverridingModes modes;
        // Without read permission the folder cannot be opened for locking, though the file in it
        // can still be reached and written. So the refusal comes from the lock alone.
        std::filesystem::permissions("locked",
                                     std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(writeIniValue(".\\locked\\a.ini", "a", "k", "2"));
        // Given back before the site is read and cleaned up.
        std::filesystem::permissions("locked", std::filesystem::perms::owner_all);
    }
    EXPECT_EQ(site.read("locked/a.ini"), "[a]\r\nk=1\r\n");
}

TEST(Ini, WritersAtTheSameTimeLoseNoEntry) {
    const test::TestSite site;
    // Every write reads the file, changes it and stores it, so without a common lock one thread
    // would overwrite what the other had just added.
    const auto writeKeys = [](const char* section) {
        for (int key = 0; key < 20; ++key)
            EXPECT_TRUE(writeIniValue("a.ini", section, std::to_string(key), "1"));
    };
    std::jthread other{writeKeys, "a"};
    writeKeys("b");
    other.join();
    // Two sections with 20 keys each make 40 entries, and each holds "=1" once.
    EXPECT_EQ(test::countOf("=1", site.read("a.ini")), 40);
}

} // namespace
} // namespace platform
