#include "hardware_q7/doorservice/services/lists/ListStore.h"
#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"
#include "platform/File.h"
#include "tests/hardware_q7/doorservice/ServiceFixture.h"
#include "tests/support/TestDatabase.h"

#include <set>

namespace Q7 {
namespace {

using test::fromCommand;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr const char* idNumber = "11010519491231002X";
constexpr const char* securityIdNumber = "110105194912310030";

// The remote-open of door 2 (index 1) for 3 seconds from reader 1, from its command byte on.
constexpr const char* openDoor2 = "10 00 00 04 02 01 2c 01 44";
// The acknowledgement of 258.
constexpr const char* ack258 = "4a 00 00 04 02 01 00 00 51";

constexpr const char* recordFiles = "[common]\nsave-type=0\n[data]\nformat=txt\ndatadir=rec\\\n";

// A swipe at door 2 from reader 1; direction "1" in, "2" out, "" undetermined.
std::string swipeText(const std::string& card, const std::string& result, const std::string& direction,
                      std::uint32_t ackNo = 258) {
    return card + "|x|DEV|" + result + "|2024-03-09 07:05:00|1|2|" + direction + "||||||||" + std::to_string(ackNo);
}

class Swipes : public ServiceFixture {
protected:
    Swipes() {
        platform::setClock(test::saturdayMorning); // 2024-03-09 07:05:30
        site.writeScript("bin/aplay", "printf '<%s>' \"$3\" >>heard\n");
        test::putFirstOnPath(site.path() / "bin");
    }
    ~Swipes() override { service.hookOverrides.messageHook = nullptr; }

    // Sends a swipe text and waits until the service has handled it.
    void swipe(const Peer& device, const std::string& text) const {
        const int handled = logCount("结束处理消息");
        device.sendPackage(test::text(text));
        ASSERT_TRUE(logs("结束处理消息", handled + 1)) << text;
    }

    // The frames that came to a controller on UDP since it last asked, from their command bytes on.
    static std::vector<std::string> framesTo(const Peer& device) {
        device.send({0xC9});
        std::vector<std::string> frames;
        for (int count = 0; count < 10; ++count) {
            const Frame frame = device.receive();
            if (frame == Frame{0xC9} || frame.empty())
                return frames;
            frames.push_back(frame.size() > 28 ? fromCommand(frame) : test::hex(frame));
        }
        return frames;
    }

    // "card verdict openKind" of each stored record, in the order of storing.
    std::vector<std::string> stored() const {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists("rec"))
            files.assign(std::filesystem::directory_iterator{"rec"}, {});
        std::ranges::sort(files);
        std::vector<std::string> records;
        for (const auto& file : files) {
            const std::string content = platform::fromCrLf(site.read(file));
            for (const std::string_view line : platform::split(content, "\n")) {
                const auto fields = platform::split(line, "\t");
                if (fields.size() > 12)
                    records.push_back(std::string{fields[6]} + " " + std::string{fields[11]} + " " +
                                      std::string{fields[12]});
            }
        }
        return records;
    }

    std::set<std::string> presentToday() const {
        std::set<std::string> cards;
        for (const auto& entry : std::filesystem::directory_iterator{site.path() / "stat/manIn-20240309"})
            cards.insert(entry.path().filename().string());
        return cards;
    }
};

TEST_F(Swipes, TheVerdictDecidesTheDoorTheSoundAndTheRecord) {
    if (const std::string reason = test::TestDatabase::missing(test::DatabaseKind::sqlite); !reason.empty())
        GTEST_SKIP() << reason;
    const test::TestDatabase database{test::DatabaseKind::sqlite};
    database.run("CREATE TABLE passes (card varchar(32), at varchar(20), dir varchar(4))");
    database.run("INSERT INTO passes VALUES ('COUNTED01', '2024-03-09 06:00:00', '1')");
    database.run("INSERT INTO passes VALUES ('COUNTED02', '2024-03-09 06:00:00', '2')");
    database.run("CREATE TABLE manual (card varchar(32), kind varchar(4))");
    database.run("INSERT INTO manual VALUES ('BLACK0002', '2')");
    for (const char* wave : {"normal", "black", "unknown", "badtime", "in", "out"})
        site.write(std::string{"wav/"} + wave + ".wav", "");

    listStore().offerWhite({"WHITE0001", "COUNTED01", "COUNTED02", idNumber, securityIdNumber});
    listStore().offerBlack({"BLACK0001", "BLACK0002"});
    std::vector<std::string> blackEntry(listFieldCount);
    blackEntry[static_cast<std::size_t>(ListField::verdictNote)] = "挂失";
    setWhiteListFields("BLACK0001", blackEntry);

    // A refusal opens only for those coming in; the ID cards' window is 20:00 to 22:00.
    start(std::string{recordFiles} +
          "[common]\nserver-verify=3\nserver-open=3\nopen-for-fail=1\ntimezone-verify=3\n"
          "id-effect1=72000\nid-expire1=79200\nid-effect2=72000\nid-expire2=79200\n"
          "limit-in-times=1\nlimit-out-times=1\nmanualin-allowout=1\nsecurity-cards=" +
          securityIdNumber +
          "\n[data]\nnormal-wave=.\\wav\\normal.wav\nblack-wave=.\\wav\\black.wav\nunknown-wave=.\\wav\\unknown.wav\n"
          "badtime-wave=.\\wav\\badtime.wav\nintimes-wave=.\\wav\\in.wav\nouttimes-wave=.\\wav\\out.wav\n"
          "[db]\ndbstr=" +
          database.connectString() +
          "\nchecktimes=SELECT count(*) FROM passes WHERE card = :c<char[32]> AND at >= :t<char[20]> AND dir = "
          ":d<char[4]>\nmanual-in-auto-out=SELECT kind FROM manual WHERE card = :c<char[32]>\n");
    const Peer device = join(Peer::udp);

    struct Case {
        std::string card, result, direction;
        std::string verdict, openKind, wave;
        bool opens;
    };
    const std::vector<Case> cases{
        {"BLACK0001", "5", "1", "黑名单;挂失;", "1", "black", true},
        {"WHITE0001", "5", "1", "正常;", "1", "normal", true},
        {"WHITE0001", "5", "", "正常;", "1", "normal", true}, // no direction: only mask 3 takes it
        {"STRANGER1", "5", "2", "未知;", "9", "unknown", false},
        {"STRANGER2", "0", "1", "正常;", "0", "normal", false}, // the controller has opened
        {idNumber, "5", "1", "正常;时段错误;", "1", "badtime", true},
        {idNumber, "0", "1", "正常;", "0", "normal", false}, // the controller's opening ends the checks
        {securityIdNumber, "5", "1", "正常;", "1", "normal", true},
        {"COUNTED01", "5", "1", "正常;次数限制;", "1", "in", true},
        {"COUNTED02", "5", "2", "正常;次数限制;", "9", "out", false},
        {"BLACK0002", "5", "2", "黑名单;人工放入自动放出;", "1", "normal", true},
    };
    std::vector<std::string> expected;
    std::string heard;
    for (const Case& c : cases) {
        swipe(device, swipeText(c.card, c.result, c.direction));
        const std::vector<std::string> opened{openDoor2, ack258};
        const std::vector<std::string> shut{ack258};
        EXPECT_EQ(framesTo(device), c.opens ? opened : shut) << c.card;
        heard += "<./wav/" + c.wave + ".wav>";
        EXPECT_TRUE(test::eventually([&] { return site.read("heard") == heard; })) << c.card << ": " << heard;
        expected.push_back(c.card + " " + c.verdict + " " + c.openKind);
    }
    stop();
    EXPECT_EQ(stored(), expected);
    const std::string log = site.runLog();
    EXPECT_THAT(log, HasSubstr("DEBUG：检查为黑名单\r\n"));
    EXPECT_THAT(log, HasSubstr("DEBUG：检查时段失败\r\n"));
    EXPECT_THAT(log, HasSubstr("DEBUG：检查进入次数失败\r\n"));
    EXPECT_THAT(log, HasSubstr("DEBUG：检查离开次数失败\r\n"));
    EXPECT_THAT(log, HasSubstr("DEBUG：手工开门进入的自动放出成功\r\n"));
    EXPECT_THAT(log, HasSubstr("DEBUG：服务自动开门\r\n"));
}

TEST_F(Swipes, WithoutChecksTheVerdictIsNoneAndNoSoundPlays) {
    site.write("wav/normal.wav", "");
    start(std::string{recordFiles} + "[data]\nnormal-wave=.\\wav\\normal.wav\n");
    const Peer device = join(Peer::udp);
    swipe(device, swipeText("CARD0001", "5", "1"));
    EXPECT_THAT(framesTo(device), ElementsAre(ack258));
    stop();
    EXPECT_THAT(stored(), ElementsAre("CARD0001 无 9"));
    EXPECT_EQ(site.read("heard"), "");
    EXPECT_THAT(site.runLog(), HasSubstr("DEBUG：无处理结果\r\n"));
}

TEST_F(Swipes, ThePresenceFoldersHoldWhoCameInTodayAndHasNotGoneOut) {
    start(std::string{recordFiles} +
          "[common]\ntimezone-verify=3\nid-effect1=72000\nid-expire1=79200\nid-effect2=72000\nid-expire2=79200\n");
    const Peer device = join(Peer::udp);
    for (const char* card : {"CARD0001", "CARD0002", "CARD0003", "CARD\\0004", "CARD/0005"})
        swipe(device, swipeText(card, "5", "1"));
    swipe(device, swipeText(idNumber, "5", "1")); // refused
    swipe(device, swipeText("CARD0009", "5", ""));
    site.write("stat/manIn-20240309/CARD0003/kept", "");
    for (const char* card : {"CARD0001", "CARD0003", "CARD0008"})
        swipe(device, swipeText(card, "5", "2"));
    stop();
    EXPECT_EQ(presentToday(), (std::set<std::string>{"CARD0002", "CARD0003"}));
    EXPECT_FALSE(std::filesystem::exists(site.path() / "stat/manIn-20240309/CARD"));
}

TEST_F(Swipes, TheProcessingModeDecidesWhetherTheChainRunsAndWhatIsSaved) {
    // Without the driver's consent a swipe is acknowledged only once its record is saved.
    std::vector<int> kinds;
    service.hookOverrides.messageHook = [&](int kind, Bytes /*message*/, std::string_view /*peerText*/, bool /*isUdp*/,
                                            bool /*isHttp*/) {
        kinds.push_back(kind);
        return -1;
    };
    // Other numbers: the chain for refused swipes, saved when the door stays shut, which the service's opening
    // ends. ID numbers: the chain for accepted swipes, saved when the door is open.
    start(std::string{recordFiles} + "[common]\nic-proc-mode=5\nid-proc-mode=10\nserver-open=3\n");
    const Peer device = join(Peer::udp);
    struct Case {
        std::string card, result;
        std::vector<std::string> frames;
    };
    const std::vector<Case> cases{
        {"CARD0001", "5", {openDoor2}},
        {"CARD0002", "0", {}},
        {idNumber, "0", {ack258}},
        {idNumber, "5", {}},
    };
    for (const Case& c : cases) {
        swipe(device, swipeText(c.card, c.result, "1"));
        EXPECT_EQ(framesTo(device), c.frames) << c.card << " " << c.result;
    }
    stop();
    EXPECT_THAT(stored(), ElementsAre(std::string{idNumber} + " 无 0"));
    EXPECT_THAT(kinds, ElementsAre(0, 0, 0, 0));
    EXPECT_EQ(logCount("DEBUG：不满足处理模式条件，不处理\r\n"), 2);
    EXPECT_EQ(logCount("DEBUG：未保存记录\r\n"), 3);
}

TEST_F(Swipes, TheNumberInsideTakesThePlaceOfTheEntryCounts) {
    if (const std::string reason = test::TestDatabase::missing(test::DatabaseKind::sqlite); !reason.empty())
        GTEST_SKIP() << reason;
    const test::TestDatabase database{test::DatabaseKind::sqlite};
    database.run("CREATE TABLE inside (x int, y int)");
    database.run("INSERT INTO inside VALUES (3, 4)"); // 3 x 3 - 2 x 4: one inside
    site.write("wav/in.wav", "");
    listStore().offerWhite({"WHITE0001"});
    // Were the entry count asked, its table would be missing and the log would give the database's message.
    start(std::string{recordFiles} +
          "[common]\nserver-verify=3\nlimit-remain-times=1\nlimit-in-times=1\n[data]\nintimes-wave=.\\wav\\in.wav\n"
          "[db]\ndbstr=" +
          database.connectString() +
          "\ncheckremaintimes=SELECT x, y FROM inside WHERE :t<char[20]> <> :k<char[4]>\n"
          "checktimes=SELECT count(*) FROM missing WHERE :c<char[32]> <> :t<char[20]> AND :d<char[4]> <> ''\n");
    const Peer device = join(Peer::udp);
    swipe(device, swipeText("WHITE0001", "5", "1"));
    EXPECT_THAT(framesTo(device), ElementsAre(ack258));
    EXPECT_TRUE(test::eventually([&] { return site.read("heard") == "<./wav/in.wav>"; }));
    stop();
    EXPECT_THAT(stored(), ElementsAre("WHITE0001 正常;次数限制; 9"));
    EXPECT_THAT(site.runLog(), HasSubstr("DEBUG：检查滞留总数失败\r\n"));
    EXPECT_THAT(site.runLog(), Not(HasSubstr("MESSAGE: ")));
}

TEST_F(Swipes, ApplicationEightDropsARepeatedNumberWithinFiveSecondsOfItsLastSwipe) {
    start(std::string{recordFiles} + "[app]\nappid=8\n");
    const Peer device = join(Peer::udp);
    const std::string card22(22, '7');
    const std::string card21(21, '7');
    for (const int second : {0, 3, 5, 8}) {
        platform::setClock(test::saturdayMorning + std::chrono::seconds{second});
        swipe(device, swipeText(card22, "5", "1"));
        swipe(device, swipeText(card21, "5", "1"));
    }
    EXPECT_THAT(framesTo(device), ElementsAre(ack258, ack258, ack258, ack258, ack258, ack258));
    stop();
    EXPECT_EQ(std::ranges::count(stored(), card22 + " 无 9"), 2);
    EXPECT_EQ(std::ranges::count(stored(), card21 + " 无 9"), 4);
    EXPECT_EQ(logCount("DEBUG：数据格式合法"), 6);
}

TEST_F(Swipes, AShortNumberOrAnUnreadableMessageIsKeptAsABadPackageAndNotAnswered) {
    int hookCalls = 0;
    service.hookOverrides.messageHook = [&](int, Bytes, std::string_view, bool, bool) { return ++hookCalls, 0; };
    start(recordFiles);
    const Peer device = join(Peer::udp);
    const std::string shortOne = swipeText("1234567", "5", "1");
    swipe(device, shortOne);
    swipe(device, "|x|DEV|5");
    EXPECT_THAT(framesTo(device), IsEmpty());
    stop();

    std::map<std::string, std::string> kept; // by the end of the file's name
    for (const auto& entry : std::filesystem::directory_iterator{site.path() / "xml"}) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("msg-"))
            kept[name.substr(12)] = site.read(entry.path());
    }
    EXPECT_EQ(kept,
              (std::map<std::string, std::string>{{"-bad(idsize).bin", shortOne}, {"-bad(invalid).bin", "|x|DEV|5"}}));
    EXPECT_EQ(hookCalls, 1);
    EXPECT_THAT(stored(), IsEmpty());
    const std::string log = site.runLog();
    EXPECT_THAT(log, HasSubstr("ERROR：忽略长度小于8字节的消息[卡号<8]\r\n"));
    EXPECT_THAT(log, HasSubstr("-------------------------非法消息--------------------------\r\n"));
    EXPECT_THAT(log, HasSubstr("非法数据包，长度=8，数据=7C787C4445567C35\r\n"));
}

class SwipesWithoutDefaultHandling : public Swipes {
protected:
    void startWithoutDefaultHandling(const std::string& settings) {
        site.write("config.ini", port.serviceSettings() + settings + "\n[tts]\nenabled=0\n");
        serviceRunning = true;
        clearStopAsked();
        result = std::async(std::launch::async, [this] { return service.runProcess(true, false); });
        ASSERT_TRUE(logs("服务启动完成"));
    }
};

TEST_F(SwipesWithoutDefaultHandling, ASwipeIsOnlyAcknowledgedOnItsOwnConnection) {
    startWithoutDefaultHandling(std::string{recordFiles} + "[common]\nserver-open=3\n");
    const Peer device = join(Peer::tcp);
    swipe(device, swipeText("CARD0001", "5", "1"));
    EXPECT_EQ(fromCommand(device.receive(37)), ack258);
    EXPECT_TRUE(checksIn(device));
    stop();
    EXPECT_THAT(stored(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(site.path() / "stat"));
    EXPECT_THAT(site.runLog(), Not(HasSubstr("DEBUG：开始默认同步消息处理函数")));
}

} // namespace
} // namespace Q7
