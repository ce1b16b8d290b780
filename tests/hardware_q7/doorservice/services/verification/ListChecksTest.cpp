#include "hardware_q7/doorservice/services/verification/ListChecks.h"

#include "hardware_q7/doorservice/services/lists/ListStore.h"
#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"
#include "hardware_q7/doorservice/utility/RepeatGuard.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "host/UdpCommunicator.h"
#include "platform/File.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Peer.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using std::chrono::seconds;
using testing::HasSubstr;

constexpr std::string_view idNumber = "110101199001011234";
constexpr std::string_view marker = "5E2A90C4D7F3B81A6C0E4F92B7D3A058=>";

TEST(RepeatGuard, ANumberPassesAgainOnlyOnceItsPeriodIsOver) {
    RepeatGuard guard;
    const std::pair<std::int64_t, bool> swipes[] = {{100, true},  {109, false}, {110, true},
                                                    {119, false}, {119, false}, {120, true}};
    for (const auto& [at, passes] : swipes)
        EXPECT_EQ(guard.admit("1001", at, 10), passes) << at;
    EXPECT_TRUE(guard.admit("1002", 120, 10));
}

TEST(RepeatGuard, ARefusalThatRenewsTheTimeKeepsANumberThatKeepsComingRefused) {
    RepeatGuard guard{RepeatGuard::Refusal::renewsTime};
    const std::pair<std::int64_t, bool> swipes[] = {{100, true}, {109, false}, {118, false}, {128, true},
                                                    {50, true},  {55, false},  {65, true}};
    for (const auto& [at, passes] : swipes)
        EXPECT_EQ(guard.admit("1001", at, 10), passes) << at;
}

TEST(RepeatGuard, StrangersWhosePeriodIsOverDoNotPileUpWhileRecentOnesStayGuarded) {
    RepeatGuard guard;
    for (std::int64_t at = 0; at < 100'000; ++at)
        ASSERT_TRUE(guard.admit("stranger" + std::to_string(at), at * 20, 10));
    EXPECT_LT(guard.size(), 2'048U);

    constexpr std::int64_t later = 3'000'000;
    EXPECT_TRUE(guard.admit("recent", later, 10));
    for (int at = 0; at < 5'000; ++at)
        ASSERT_TRUE(guard.admit("newcomer" + std::to_string(at), later + 1, 10));
    EXPECT_FALSE(guard.admit("recent", later + 9, 10));
    EXPECT_FALSE(guard.admit("newcomer0", later + 9, 10));
}

TEST(RepeatGuard, EachSwipeDropsOnlyAFewExpiredNumbersSoNoneWaitsForASweep) {
    RepeatGuard guard;
    for (int at = 0; at < 20'000; ++at)
        ASSERT_TRUE(guard.admit("early" + std::to_string(at), 0, 10));
    EXPECT_EQ(guard.size(), 20'000U);

    std::size_t kept = guard.size();
    for (std::int64_t at = 0; at < 25'000; ++at) {
        ASSERT_TRUE(guard.admit("late" + std::to_string(at), 100 + at * 20, 10));
        ASSERT_GE(guard.size() + 1, kept) << "more than two dropped at " << at;
        kept = guard.size();
    }
    EXPECT_LT(guard.size(), 10U);
}

TEST(RepeatGuard, APassKeptFromBeforeTheClockWasSetBackRefusesNothingAndIsDropped) {
    RepeatGuard guard;
    const std::pair<std::int64_t, bool> swipes[] = {{1'000, true}, {1'005, false}, {400, true},
                                                    {405, false},  {410, true},    {1'001, true}};
    for (const auto& [at, passes] : swipes)
        EXPECT_EQ(guard.admit("1001", at, 10), passes) << at;

    for (int at = 0; at < 1'000; ++at)
        ASSERT_TRUE(guard.admit("before" + std::to_string(at), 5'000, 10));
    for (std::int64_t at = 0; at < 1'000; ++at)
        ASSERT_TRUE(guard.admit("after" + std::to_string(at), 100 + at * 20, 10));
    EXPECT_LT(guard.size(), 10U);
}

class ListChecks : public testing::Test {
protected:
    ListChecks() {
        openLogFile("run.log");
        serviceDebug = true;
        platform::setClock(test::saturdayMorning);
        listStore().offerWhite({"1001", "张三", std::string{idNumber}});
        listStore().offerBlack({"2002", "李四", ""}); // a line "=x" gives the empty key
    }
    ~ListChecks() override {
        serviceDebug = false;
        platform::setClock(std::nullopt);
    }

    void configure(const std::string& text) const { site.write("config.ini", text); }
    // With each CR LF as a line feed.
    std::string log() const { return platform::fromCrLf(site.read("run.log")); }

    static PassRecord swipe(std::string_view cardNo, std::string_view name = "") {
        PassRecord record;
        record.cardNo = cardNo;
        record.name = name;
        return record;
    }
    static bool isWhite(std::string_view cardNo, std::string_view name = "") {
        PassRecord record = swipe(cardNo, name);
        return checkWhiteList(nowhere, record);
    }

    static const Route nowhere;
    const test::TestSite site;
};

const Route ListChecks::nowhere{host::parseAddress("127.0.0.1:9").value(), Channel::registered};

struct WhiteCase {
    std::string settings;
    std::string cardNo;
    std::string name;
    bool white;
    std::string line; // in the log, as often as `lines` says
    int lines = 1;
};

void PrintTo(const WhiteCase& given, std::ostream* out) {
    *out << "[" << given.settings << "] " << given.cardNo << " " << given.name;
}

class WhiteList : public ListChecks, public testing::WithParamInterface<WhiteCase> {};

TEST_P(WhiteList, TakesTheHolderByItsSwitchNumberNameOrPrefix) {
    const WhiteCase& given = GetParam();
    configure("[common]\n" + given.settings + "\n");
    EXPECT_EQ(isWhite(given.cardNo, given.name), given.white);
    if (!given.line.empty()) {
        EXPECT_EQ(test::countOf("DEBUG：" + given.line, log()), given.lines) << log();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhiteList,
    testing::Values(WhiteCase{"", "1001", "", true, "白名单中有当前卡号，验证通过\n"},
                    WhiteCase{"", "9999", "张三", true, "白名单中有当前姓名，验证通过\n"},
                    WhiteCase{"", "9999", "2002", false, ""}, WhiteCase{"", "", "", false, ""},
                    WhiteCase{"allow-all-id=1", "110101199001019999", "", true, "所有身份证都算白名单，验证通过\n"},
                    WhiteCase{"allow-all-id=1", "11010119900101999", "", false, ""},
                    WhiteCase{"allow-all-ic=1", "110101199001019999", "", true, "所有IC卡都算白名单，验证通过\n"},
                    WhiteCase{"white-prefix=1101;,11;9", "110101199001019999", "", true,
                              "身份证号码前缀在白名单前缀列表中\n", 2},
                    WhiteCase{"white-prefix=1101", "11010119900101999", "", false, ""},
                    WhiteCase{"white-prefix=1101199001019999000", "110101199001019999", "", false, ""}));

TEST_F(ListChecks, TheBlackListKnowsNumbersAndIdPrefixesButNoNames) {
    configure("[common]\nblack-prefix=3201;\n");
    EXPECT_TRUE(checkBlackList(swipe("2002")));
    EXPECT_FALSE(checkBlackList(swipe("9999", "李四")));
    EXPECT_FALSE(checkBlackList(swipe("")));
    EXPECT_TRUE(checkBlackList(swipe("320101199001011234")));
    EXPECT_FALSE(checkBlackList(swipe("32010119900101123")));
    EXPECT_EQ(test::countOf("DEBUG：号码在黑名单列表中\n", log()), 1);
    EXPECT_EQ(test::countOf("DEBUG：身份证号码前缀在黑名单前缀列表中\n", log()), 1);
}

TEST_F(ListChecks, ANewListCountsFromTheNextCheck) {
    configure("");
    EXPECT_TRUE(isWhite("1001"));
    listStore().offerWhite({"1003"});
    listStore().offerBlack({"1001"});
    EXPECT_FALSE(isWhite("1001"));
    EXPECT_TRUE(isWhite("1003"));
    EXPECT_TRUE(checkBlackList(swipe("1001")));
    EXPECT_FALSE(checkBlackList(swipe("2002")));
}

TEST_F(ListChecks, ARefusedSwipeStillStartsTheRepeatPeriod) {
    configure("[common]\nnot-allow-repeat-time=10\n");
    EXPECT_FALSE(isWhite("1003"));
    listStore().offerWhite({"1001", "1003"});
    platform::setClock(test::saturdayMorning + seconds{9});
    EXPECT_FALSE(isWhite("1003"));
    EXPECT_THAT(log(), HasSubstr("DEBUG：10秒内不允许重复刷卡，验证失败\n"));
    platform::setClock(test::saturdayMorning + seconds{10});
    EXPECT_TRUE(isWhite("1003"));
    EXPECT_TRUE(isWhite("1001"));
    EXPECT_FALSE(isWhite("1001"));
}

TEST_F(ListChecks, AWhiteNumberPutsItsUserIdIntoTheRemark) {
    configure("");
    setWhiteListFields("1001", {"张三", "U-17"});
    PassRecord known = swipe("1001");
    known.remark = "before";
    PassRecord byName = swipe("9999", "张三");
    byName.remark = "before";
    ASSERT_TRUE(checkWhiteList(nowhere, known));
    ASSERT_TRUE(checkWhiteList(nowhere, byName));
    EXPECT_EQ(known.remark, "U-17");
    EXPECT_EQ(byName.remark, "before");
}

TEST_F(ListChecks, TheRemarkStaysWhenTheUserIdIsNotWanted) {
    configure("[common]\nfill-nbr2memo=0\n");
    setWhiteListFields("1001", {"张三", "U-17"});
    PassRecord known = swipe("1001");
    known.remark = "before";
    ASSERT_TRUE(checkWhiteList(nowhere, known));
    EXPECT_EQ(known.remark, "before");
}

TEST_F(ListChecks, TheListFieldsOfTheEntryGoIntoTheRecord) {
    std::vector<std::string> fields(16);
    fields[1] = "U-17";
    fields[9] = "nine";
    fields[14] = "VIP";
    fields[15] = "fifteen";
    setWhiteListFields("1001", fields);

    PassRecord known = swipe("1001");
    EXPECT_EQ(fillListFields(known), "VIP");
    EXPECT_EQ(known.device.listField1, "U-17");
    EXPECT_EQ(known.device.listField9, "nine");
    EXPECT_EQ(known.device.listField15, "fifteen");

    PassRecord unknown = swipe("9999");
    unknown.device.listField9 = "old";
    EXPECT_EQ(fillListFields(unknown), "");
    EXPECT_EQ(unknown.device.listField9, "");
}

TEST_F(ListChecks, AnEntryIsValidFromItsEffectiveTimeToItsExpireTimeAsTexts) {
    // Now is 2024-03-09 07:05:30.
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"2024-03-09 07:05:30", "", true},
        {"2024-03-09 07:05:31", "", false},
        {"", "2024-03-09 07:05:30", true},
        {"", "2024-03-09 07:05:29", false},
        {"", "2024-03-09", false},
        {"", "2024-03-10", true},
        {"", "", true},
        {"2024-03-09", "2024-03-10", true},
    };
    int number = 0;
    for (const auto& [effective, expire, valid] : cases) {
        const std::string key = "E" + std::to_string(++number);
        std::vector<std::string> fields(9);
        fields[7] = effective;
        fields[8] = expire;
        setWhiteListFields(key, fields);
        EXPECT_EQ(isEntryValid(swipe(key)), valid) << effective << " to " << expire;
    }
    EXPECT_TRUE(isEntryValid(swipe("no entry")));
}

TEST_F(ListChecks, WithValidityCheckedAnExpiredEntryIsRefusedAndOneWithoutAnEntryIsNot) {
    configure("[common]\nallow-eff-time=1\nallow-all-id=1\n");
    std::vector<std::string> fields(9);
    fields[8] = "2024-03-08 23:59:59";
    setWhiteListFields("1001", fields);
    EXPECT_FALSE(isWhite("1001"));
    EXPECT_THAT(log(), HasSubstr("DEBUG：白名单有效期检查失败\n"));
    EXPECT_TRUE(isWhite("110101199001019999"));
    EXPECT_FALSE(isWhite("9999"));
}

class OnlineCheck : public ListChecks {
protected:
    // A controller that the service does not know. The route's port is not the one it hears on.
    Route controller() const { return {host::parseAddress(peer.address()).value(), Channel::datagram, 9}; }

    test::HttpServer server;
    const test::Peer peer = test::Peer::listeningAt("127.0.0.1");
};

TEST_F(OnlineCheck, TheServerCanPassAHolderThatNoListKnows) {
    configure("[common]\nonline-url=" + server.url("/post") + "\nonline-mode=1\nonline-success-flag=OK\n");
    server.answer({200, "OK"});
    PassRecord stranger = swipe("9999");
    EXPECT_TRUE(checkWhiteList(controller(), stranger));
    EXPECT_EQ(server.requests().at(0).body, "data=9999");
}

TEST_F(OnlineCheck, AForwardedAnswerGoesToTheControllerAndRefusesEvenAWhiteHolder) {
    configure("[common]\nonline-url=" + server.url("/post") +
              "\nonline-mode=1\nonline-success-flag=OK\n"
              "online-rsp-handler=1\n");
    server.answerInTurn({{200, ""}, {200, "OK"}});

    PassRecord first = swipe("1001");
    EXPECT_TRUE(checkWhiteList(controller(), first)); // an empty answer is not forwarded
    PassRecord second = swipe("1001");
    EXPECT_FALSE(checkWhiteList(controller(), second));

    EXPECT_EQ(std::string{asText(peer.receive())}, std::string{marker} + "OK\r\n");
    EXPECT_THAT(log(), HasSubstr("DEBUG：HTTP实时在线验证返回数据已经转发给控制板=OK\r"));
}

} // namespace
} // namespace Q7
