#include "hardware_q7/doorservice/services/verification/LocalIdCard.h"

#include "hardware_q7/doorservice/services/lists/ListStore.h"
#include "hardware_q7/doorservice/utility/Sound.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <ranges>

namespace Q7 {
namespace {

using testing::ElementsAre;

constexpr const char* white = "110101199001011111";
constexpr const char* whiteCountedIn = "110101199001012222";
constexpr const char* whiteCountedOut = "110101199001013333";
constexpr const char* stranger = "110101199001014444";
constexpr const char* strangerCountedIn = "110101199001015555";
constexpr const char* black = "110101199001016666";
constexpr const char* blackLetInByHand = "110101199001017777";

// The reader's texts: entering by `key-in`, leaving by `key-out`, and neither.
constexpr const char* entering = "端口1001";
constexpr const char* leaving = "端口1002";
constexpr const char* anyWay = "端口3";

host::PERSONINFOA personWith(const std::string& idNumber) {
    host::PERSONINFOA person{};
    std::ranges::copy(idNumber, person.idNumber.begin());
    std::ranges::copy(std::string{"张三"}, person.name.begin());
    std::ranges::copy(std::string{"19900101"}, person.birth.begin());
    return person;
}

ServiceSettings recordFiles() {
    ServiceSettings settings{};
    settings.format = "txt";
    settings.datadir = "rec\\";
    settings.normalWave = ".\\wav\\normal.wav";
    settings.blackWave = ".\\wav\\black.wav";
    settings.unknownWave = ".\\wav\\unknown.wav";
    settings.badtimeWave = ".\\wav\\badtime.wav";
    settings.intimesWave = ".\\wav\\in.wav";
    settings.outtimesWave = ".\\wav\\out.wav";
    return settings;
}

class LocalIdCard : public testing::Test {
protected:
    LocalIdCard() {
        platform::setClock(test::saturdayMorning); // 2024-03-09 07:05:30
        site.writeScript("bin/aplay", "printf '<%s>' \"$3\" >>heard\n");
        test::putFirstOnPath(site.path() / "bin");
        for (const char* wave : {"normal", "black", "unknown", "badtime", "in", "out"})
            site.write(std::string{"wav/"} + wave + ".wav", "");
    }

    // The fields of each stored record that the verification decides, tab between them.
    std::vector<std::string> stored() const {
        std::vector<std::string> records;
        if (!std::filesystem::exists("rec"))
            return records;
        std::vector<std::filesystem::path> files{std::filesystem::directory_iterator{"rec"}, {}};
        std::ranges::sort(files);
        for (const auto& file : files) {
            const std::string content = platform::fromCrLf(site.read(file));
            for (const std::string_view line : platform::split(content, "\n")) {
                const auto fields = platform::split(line, "\t");
                if (fields.size() > 11)
                    records.push_back(std::string{fields[6]} + " " + std::string{fields[4]} + " " +
                                      std::string{fields[10]} + " " + std::string{fields[11]});
            }
        }
        return records;
    }

    // Whether nothing else has played: a sound played now is the first that is heard.
    bool heardNothingBefore() const {
        playSoundFile(".\\wav\\in.wav");
        return test::eventually([&] { return !site.read("heard").empty(); }) && site.read("heard") == "<./wav/in.wav>";
    }

    const test::TestSite site;
};

TEST_F(LocalIdCard, TheChecksRunInTheirOwnOrderAndEveryReadIsKept) {
    if (const std::string reason = test::TestDatabase::missing(test::DatabaseKind::sqlite); !reason.empty())
        GTEST_SKIP() << reason;
    const test::TestDatabase database{test::DatabaseKind::sqlite};
    database.run("CREATE TABLE passes (card varchar(32), at varchar(20), dir varchar(8))");
    // The kind of a count is the text of `key-in` or `key-out`: the rows of "1" and "2" count for nobody.
    for (const auto& [card, dir] : {std::pair{whiteCountedIn, "1001"}, std::pair{strangerCountedIn, "1001"},
                                    std::pair{whiteCountedOut, "1002"}, std::pair{white, "1"}, std::pair{white, "2"}})
        database.run(std::string{"INSERT INTO passes VALUES ('"} + card + "', '2024-03-09 06:00:00', '" + dir + "')");
    database.run("CREATE TABLE manual (card varchar(32), kind varchar(4))");
    database.run(std::string{"INSERT INTO manual VALUES ('"} + blackLetInByHand + "', '2')");
    // ID cards pass from 20:00 to 22:00 only.
    site.write("config.ini", "[common]\nid-effect1=72000\nid-expire1=79200\nid-effect2=72000\nid-expire2=79200\n"
                             "[db]\ndbstr=" +
                                 database.connectString() +
                                 "\nchecktimes=SELECT count(*) FROM passes WHERE card = :c<char[32]> AND at >= "
                                 ":t<char[20]> AND dir = :d<char[8]>\n"
                                 "manual-in-auto-out=SELECT kind FROM manual WHERE card = :c<char[32]>\n");
    listStore().offerWhite({white, whiteCountedIn, whiteCountedOut});
    listStore().offerBlack({black, blackLetInByHand});

    ServiceSettings settings = recordFiles();
    settings.serverVerify = 3;
    settings.timezoneVerify = 2; // leaving only
    settings.keyIn = "1001";
    settings.keyOut = "1002";
    settings.limitInTimes = 1;
    settings.limitOutTimes = 1;
    settings.manualinAllowout = true;

    struct Case {
        const char* card;
        const char* text;
        const char* verdict;
        const char* wave;
    };
    const std::vector<Case> cases{
        {white, entering, "正常;", "normal"},
        {stranger, entering, "未知;", "unknown"},
        {black, anyWay, "黑名单;", "black"}, // only the lists judge a read of no direction
        {white, leaving, "正常;时段错误;", "badtime"},
        {whiteCountedIn, entering, "正常;次数限制;", "normal"},     // a count changes no sound
        {strangerCountedIn, entering, "未知;次数限制;", "unknown"}, // and is checked after a refusal
        {whiteCountedOut, leaving, "正常;时段错误;次数限制;", "badtime"},
        {blackLetInByHand, leaving, "黑名单;人工放入自动放出;", "normal"}, // whatever the lists said
    };
    std::vector<std::string> expected;
    std::string heard;
    for (const Case& c : cases) {
        const host::PERSONINFOA person = personWith(c.card);
        EXPECT_EQ(verifyLocalIdCard(c.text, settings, &person), 0) << c.card;
        heard += std::string{"<./wav/"} + c.wave + ".wav>";
        EXPECT_TRUE(test::eventually([&] { return site.read("heard") == heard; })) << c.card << ": " << heard;
        expected.push_back(std::string{c.card} + " 19900101 " + c.text + "-" + c.text + " " + c.verdict);
    }
    EXPECT_EQ(stored(), expected);
}

TEST_F(LocalIdCard, WithoutChecksTheVerdictIsNoneNothingPlaysAndTheReadIsKept) {
    const ServiceSettings settings = recordFiles();
    const host::PERSONINFOA person = personWith(stranger);
    EXPECT_EQ(verifyLocalIdCard(entering, settings, nullptr), -1);
    EXPECT_EQ(verifyLocalIdCard(entering, settings, &person), 0);
    EXPECT_THAT(stored(), ElementsAre(std::string{stranger} + " 19900101 端口1001-端口1001 无"));
    EXPECT_TRUE(heardNothingBefore());
}

TEST_F(LocalIdCard, TheServiceSoundSwitchIsReadOnce) {
    site.write("config.ini", "[data]\nenable-service-sound=0\n");
    ServiceSettings settings = recordFiles();
    settings.serverVerify = 3;
    const host::PERSONINFOA person = personWith(stranger);
    EXPECT_EQ(verifyLocalIdCard(anyWay, settings, &person), 0);
    site.write("config.ini", "[data]\nenable-service-sound=1\n");
    EXPECT_EQ(verifyLocalIdCard(anyWay, settings, &person), 0);
    EXPECT_THAT(stored(), ElementsAre(std::string{stranger} + " 19900101 端口3-端口3 未知;",
                                      std::string{stranger} + " 19900101 端口3-端口3 未知;"));
    EXPECT_TRUE(heardNothingBefore());
}

} // namespace
} // namespace Q7
