/*
 * Checks that StateFile reads an INI section as the host's profile reader does, and that set
 * changes the file either in place or by putting a new file in its stead. A test writes a.ini into
 * a site of its own, works on it through a StateFile, then compares the bytes left on disk, the
 * value read back and, where the manner of writing matters, the inode. An edit that moves no later
 * bytes and keeps to one 512-byte sector is expected in place; the rest replaces the file. Further
 * tests cover torn appends, changes made by others, refused names and failed writes.
 */
#include "hardware_q7/doorservice/services/area/StateFile.h"

#include "host/Profile.h"
#include "platform/IniWriter.h"
#include "tests/support/FileModes.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace Q7 {
namespace {

// The path in its Windows form; it names the same file that the tests write and stat as a.ini.
constexpr const char* file = ".\\a.ini";

// Tells the two ways of writing apart: an edit in place keeps the inode, while a new file put over
// the old one has another. A path that stat cannot reach gives 0.
ino_t inodeOf(const char* path) {
    struct stat status {};
    return ::stat(path, &status) == 0 ? status.st_ino : 0;
}

// Bytes that put a value's first byte at `at`, the value being the last line's.
std::string fillerUpTo(std::size_t at, std::string_view header, std::string_view key) {
    // For "[remain]\r\n" and "A" this is 10 + 2 + 2 + 1 + 1 = 16, so an `at` of 510 gives 494
    // letters. `at` must not be below it, as the unsigned subtraction would wrap.
    const std::size_t used = header.size() + 2 + 2 + key.size() + 1; // "f=" and its CR LF, then "key="
    return std::string{header} + "f=" + std::string(at - used, 'a') + "\r\n" + std::string{key} + "=";
}

TEST(StateFile, ReadsEachEntryAsTheHostsReaderDoes) {
    const test::TestSite site;
    // The card6 under [other] must not count, yet the second [pos] goes on where the first ended,
    // so card6 is 2. The last line has no line end and is still read.
    site.write("a.ini", "stray=9\r\n"
                        "[POS]\r\n"
                        " Card1 = 2 \r\n"
                        "card1=3\r\n"
                        ";card2=1\r\n"
                        "card3=\"1\"\r\n"
                        "card4=\r\n"
                        "card5=-1x\r\n"
                        "[other]\r\n"
                        "card6=1\r\n"
                        "[pos]\r\n"
                        "card6=2\r\n"
                        "card7 = 60203");
    StateFile state{file, "pos"};
    // 7 is the default handed in, so it stands for no number found: a commented line, an empty
    // value, an entry before any section, a missing key. Of Card1 and card1 the first counts, and
    // -1x gives the number before its x.
    const std::vector<std::pair<const char*, int>> cases{
        {"card1", 2},  {"CARD1", 2}, {"card2", 7},     {"card3", 1}, {"card4", 7},
        {"card5", -1}, {"card6", 2}, {"card7", 60203}, {"stray", 7}, {"card8", 7},
    };
    for (const auto& [key, value] : cases) {
        EXPECT_EQ(state.number(key, 7), value) << key;
        EXPECT_EQ(host::kspGetPrivateProfileInt("pos", key, 7, file), value) << key;
    }
}

// A shorter value is filled with blanks to the old length, so 99 over 100 becomes "99 " and
// nothing behind it moves. A longer value, as -1 over 0, or an entry that belongs before a later
// section would shift what follows, so there the file is replaced.
TEST(StateFile, ChangesWhatFitsInPlaceAndReplacesTheFileForTheRest) {
    struct Case {
        const char* before;
        const char* key;
        const char* value;
        const char* after;
        bool isInPlace;
    };
    // An appended entry takes over the line end in use, CR LF or a lone LF, and a last line
    // without one is ended first. Setting the value that is already there leaves even its trailing
    // blank.
    const std::vector<Case> cases{
        {"[pos]\r\nA=2\r\n", "A", "1", "[pos]\r\nA=1\r\n", true},
        {"[pos]\r\nA=100\r\n", "a", "99", "[pos]\r\nA=99 \r\n", true},
        {"[pos]\r\nA=\"2\"\r\n", "A", "1", "[pos]\r\nA=1  \r\n", true},
        {"[pos]\r\nA=2 \r\n", "A", "2", "[pos]\r\nA=2 \r\n", true},
        {"[pos]\r\nA=2\r\n", "B", "1", "[pos]\r\nA=2\r\nB=1\r\n", true},
        {"[pos]\r\nA=2", "B", "1", "[pos]\r\nA=2\r\nB=1\r\n", true},
        {"[pos]\nA=2\n; end\n", "B", "1", "[pos]\nA=2\n; end\nB=1\n", true},
        {"[x]\r\ny=1\r\n", "B", "1", "[x]\r\ny=1\r\n[pos]\r\nB=1\r\n", true},
        {"", "B", "1", "[pos]\r\nB=1\r\n", true},
        {"[pos]\r\nA=0\r\n", "A", "-1", "[pos]\r\nA=-1\r\n", false},
        {"[pos]\r\nA=2\r\n\r\n[x]\r\ny=1\r\n", "B", "1", "[pos]\r\nA=2\r\nB=1\r\n\r\n[x]\r\ny=1\r\n", false},
    };
    for (const Case& c : cases) {
        const test::TestSite site;
        site.write("a.ini", c.before);
        StateFile state{file, "pos"};
        const ino_t before = inodeOf("a.ini");

        EXPECT_TRUE(state.set(c.key, c.value)) << c.before;
        EXPECT_EQ(site.read("a.ini"), c.after) << c.before;
        EXPECT_EQ(inodeOf("a.ini") == before, c.isInPlace) << c.before;
        // A new object has to take the value from the file, not from anything the writing one
        // holds.
        EXPECT_EQ(StateFile(file, "pos").number(c.key, 7), std::stoi(c.value)) << c.before;
    }
}

TEST(StateFile, MakesAMissingFile) {
    const test::TestSite site;
    StateFile state{file, "remain"};
    // The first set makes both the file and its section header. The key is text, so its leading
    // zeros must come through.
    EXPECT_TRUE(state.set("0000012345", "5"));
    EXPECT_EQ(site.read("a.ini"), "[remain]\r\n0000012345=5\r\n");
    EXPECT_EQ(state.number("0000012345", 65535), 5);
}

// Only what lies within one sector is written in place, so that a power cut cannot tear it.
TEST(StateFile, ReplacesTheFileWhenAChangedValueCrossesASectorBoundary) {
    // The bytes that change count, not the whole value. Here 100 lies at offsets 510 to 512: 101
    // changes only 512, while "99 " would change all three, on both sides of the boundary at 512.
    const std::string value = fillerUpTo(510, "[remain]\r\n", "A");
    // The new entry "B=1\r\n" takes 5 bytes. `fits` is 507 long, so the entry ends at 512 exactly;
    // `crosses` is 508 long and needs four blanks to reach the boundary; `unended` is 506 long and
    // gets six, with its missing CR LF behind them.
    const std::string fits = fillerUpTo(504, "[remain]\r\n", "A") + "1\r\n";
    const std::string crosses = fillerUpTo(505, "[remain]\r\n", "A") + "1\r\n";
    const std::string unended = fillerUpTo(505, "[remain]\r\n", "A") + "1";
    struct Case {
        std::string before;
        const char* key;
        const char* value;
        std::string after;
        bool isInPlace;
    };
    const std::vector<Case> cases{
        {value + "100\r\n", "A", "101", value + "101\r\n", true},
        {value + "100\r\n", "A", "99", value + "99\r\n", false},
        {fits, "B", "1", fits + "B=1\r\n", true},
        // A new entry that would cross is led by blanks up to the boundary, so that it lies within one sector.
        {crosses, "B", "1", crosses + "    B=1\r\n", true},
        {unended, "B", "1", unended + "      \r\nB=1\r\n", true},
    };
    ASSERT_EQ(fits.size() + 5, 512U);
    for (const Case& c : cases) {
        const test::TestSite site;
        site.write("a.ini", c.before);
        StateFile state{file, "remain"};
        const ino_t before = inodeOf("a.ini");
        EXPECT_TRUE(state.set(c.key, c.value));
        EXPECT_EQ(site.read("a.ini"), c.after) << c.value;
        EXPECT_EQ(inodeOf("a.ini") == before, c.isInPlace) << c.value;
        EXPECT_EQ(host::kspGetPrivateProfileInt("remain", c.key, 7, file), std::stoi(c.value)) << c.value;
        // The blanks put before B follow A's line or even its value, and must not change what A
        // reads as.
        if (std::string_view{c.key} != "A") {
            EXPECT_EQ(host::kspGetPrivateProfileInt("remain", "A", 7, file), 1) << c.value;
        }
        EXPECT_EQ(StateFile(file, "remain").number(c.key, 7), std::stoi(c.value)) << c.value;
    }
}

// What a power cut may leave of an append that was led by blanks to a sector boundary: either sector written or not,
// and an unwritten one read as zeros. The new entry is whole or missing, and the old one reads as before.
TEST(StateFile, AnAppendTornAtTheSectorBoundaryLeavesTheEntryWholeOrMissing) {
    const std::string ended = fillerUpTo(505, "[pos]\r\n", "A") + "1\r\n";
    const std::string unended = fillerUpTo(505, "[pos]\r\n", "A") + "1";
    ASSERT_EQ(ended.size(), 508U);
    const std::string zeros(16, '\0');
    struct Case {
        const char* torn;
        std::string bytes;
        int newEntry;
    };
    // The append to `ended` is four blanks and 5 bytes, to `unended` six blanks and 7 bytes, which
    // gives the counts of zeros. Zeros in front of B=2 on its own line spoil its name, so B is
    // missing. In the unended form they end up behind A's value, and the CR LF of the second
    // sector still starts a whole line for B.
    const std::vector<Case> cases{
        {"first sector only", ended + "    ", 7},
        {"second as zeros", ended + "    " + zeros.substr(0, 5), 7},
        {"first as zeros", ended + zeros.substr(0, 4) + "B=2\r\n", 7},
        {"both as zeros", ended + zeros.substr(0, 9), 7},
        {"unended, first sector only", unended + "      ", 7},
        {"unended, second as zeros", unended + "      " + zeros.substr(0, 7), 7},
        {"unended, first as zeros", unended + zeros.substr(0, 6) + "\r\nB=2\r\n", 2},
        {"unended, both as zeros", unended + zeros.substr(0, 13), 7},
    };
    for (const Case& c : cases) {
        const test::TestSite site;
        site.write("a.ini", c.bytes);
        EXPECT_EQ(host::kspGetPrivateProfileInt("pos", "A", 7, file), 1) << c.torn;
        EXPECT_EQ(host::kspGetPrivateProfileInt("pos", "B", 7, file), c.newEntry) << c.torn;
        StateFile state{file, "pos"};
        EXPECT_EQ(state.number("A", 7), 1) << c.torn;
        EXPECT_EQ(state.number("B", 7), c.newEntry) << c.torn;

        // The pass that was cut short is made again.
        EXPECT_TRUE(state.set("B", "2")) << c.torn;
        EXPECT_EQ(host::kspGetPrivateProfileInt("pos", "B", 7, file), 2) << c.torn;
        EXPECT_EQ(host::kspGetPrivateProfileInt("pos", "A", 7, file), 1) << c.torn;
    }
}

TEST(StateFile, SeesWhatOthersWrote) {
    const test::TestSite site;
    site.write("a.ini", "[pos]\r\nA=1\r\nB=2\r\n");
    StateFile state{file, "pos"};
    ASSERT_EQ(state.number("A", 7), 1);

    // In place and at once, so that the file's time may not have moved on.
    ASSERT_TRUE(platform::writeIniValue(file, "pos", "A", "2"));
    EXPECT_EQ(state.number("A", 7), 2);
    site.write("a.ini", "[pos]\r\nB=1\r\nA=3\r\n");
    EXPECT_EQ(state.number("A", 7), 3);

    // Lines before ours move it.
    site.write("a.ini", "; moved\r\n[pos]\r\nB=1\r\nA=3\r\n");
    // A place remembered from the last read would be 9 bytes off, the length of "; moved\r\n", so
    // set has to find the entry in the file as it is now.
    EXPECT_TRUE(state.set("A", "1"));
    EXPECT_EQ(site.read("a.ini"), "; moved\r\n[pos]\r\nB=1\r\nA=1\r\n");

    std::filesystem::remove("a.ini");
    // Without a file the default comes back, and the next set makes a file with its own entry
    // alone: B is not brought back from memory.
    EXPECT_EQ(state.number("A", 7), 7);
    EXPECT_TRUE(state.set("A", "2"));
    EXPECT_EQ(site.read("a.ini"), "[pos]\r\nA=2\r\n");
}

TEST(StateFile, RefusesWhatWouldNotReadBackAsWritten) {
    const test::TestSite site;
    site.write("a.ini", "[pos]\r\nA=1\r\n");
    StateFile state{file, "pos"};
    // Each pair would read back as something else: a=b ends its name at the first equals sign, a
    // line break starts another line, ;A is a comment, [A looks like a section header, and the
    // blank before A is dropped on reading.
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"a=b", "1"}, {"A", "1\r\nB=2"}, {"", "1"}, {";A", "1"}, {"[A", "1"}, {" A", "1"}, {"A\n", "1"}}) {
        EXPECT_FALSE(state.set(key, value)) << key;
    }
    EXPECT_EQ(site.read("a.ini"), "[pos]\r\nA=1\r\n");
}

TEST(StateFile, AFileThatCannotBeWrittenStaysAsItWas) {
    const test::TestSite site;
    // A folder under the file's name can be neither opened for writing nor replaced by a file, so
    // both ways of writing fail.
    std::filesystem::create_directory("a.ini");
    StateFile state{file, "pos"};
    EXPECT_FALSE(state.set("A", "1"));
    EXPECT_EQ(state.number("A", 7), 7);
    EXPECT_TRUE(std::filesystem::is_directory("a.ini"));
}

// The folder's lock cannot be taken in a folder that may not be read, though its files can be written.
TEST(StateFile, AWriteFailsWhenItCannotTakeTheFoldersLock) {
    const test::TestSite site;
    site.write("locked/a.ini", "[pos]\r\nA=1\r\n");
    StateFile state{".\\locked\\a.ini", "pos"};
    {
        const test::WithoutOverridingModes modes;
        // Write and search permission without read: a.ini can still be opened by its name, but the
        // folder itself cannot be opened for reading. A would be changed in place and B appended,
        // so both ways are shown to need the lock, while number does not.
        std::filesystem::permissions("locked",
                                     std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(state.set("A", "2"));
        EXPECT_FALSE(state.set("B", "2"));
        EXPECT_EQ(state.number("A", 7), 1);
        std::filesystem::permissions("locked", std::filesystem::perms::owner_all);
    }
    EXPECT_EQ(site.read("locked/a.ini"), "[pos]\r\nA=1\r\n");
    // The same object writes again once the folder can be read, so a failed set leaves nothing
    // behind that blocks later ones.
    EXPECT_TRUE(state.set("A", "2"));
    EXPECT_EQ(site.read("locked/a.ini"), "[pos]\r\nA=2\r\n");
}

} // namespace
} // namespace Q7
