#include "hardware_q7/ReportHooks.h"

#include "hardware_q7/doorservice/idcard/IdCardReport.h"
#include "hardware_q7/protocol/ReportHeader.h"
#include "host/EventManager.h"
#include "host/HostEvents.h"
#include "platform/DbConnection.h"
#include "platform/DbStatement.h"
#include "tests/support/Heap.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <mutex>

namespace Q7 {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr std::array hookEvents{host::cardScanEvent, host::signalChangeEvent, host::cardNumberEvent,
                                host::idNumberEvent, host::applicationSignalEvent};

std::string joined(const host::PersonList& person) {
    std::string text = person.front();
    for (std::size_t index = 1; index < person.size(); ++index)
        text += ',' + person.at(index);
    return text;
}

// Each event that a hook raises, as one line of text.
class EventLines : public host::CEventHandler {
public:
    EventLines() {
        for (const int event : hookEvents)
            host::CEventManager::Instance()->addListener(event, this);
    }
    ~EventLines() override {
        for (const int event : hookEvents)
            host::CEventManager::Instance()->removeListener(event, this);
    }
    EventLines(const EventLines&) = delete;
    EventLines& operator=(const EventLines&) = delete;

    std::string GetClassString() override { return "EventLines"; }
    void Dump(std::ostream& /*stream*/) override {}
    int Initialize(const std::map<std::string, std::string>& /*parameters*/) override { return 0; }

    int handle(int event, std::intptr_t param, void* data) override {
        const std::lock_guard guard{lock};
        lines.push_back(std::to_string(event) + ' ' + describe(event, param, data));
        return 0;
    }

    std::vector<std::string> taken() {
        const std::lock_guard guard{lock};
        return std::exchange(lines, {});
    }

private:
    static std::string describe(int event, std::intptr_t param, void* data) {
        const auto* const person = static_cast<const host::PersonList*>(data);
        switch (event) {
        // These events carry a pointer in the integer parameter.
        case host::cardScanEvent: {
            const auto& info =
                *reinterpret_cast<const host::CardScanInfoEx*>(param); // NOLINT(performance-no-int-to-ptr)
            return platform::formatText("%s r%d d%d dir%d ok%d %s/%s/%s [%s] id%d %d,%d %s %s %s | ", info.card.c_str(),
                                        info.readerIndex, info.doorIndex, info.direction, info.success ? 1 : 0,
                                        info.resultText.c_str(), info.application.c_str(), info.logTime.c_str(),
                                        info.description.c_str(), info.deviceId, info.cardKind, info.sourceKind,
                                        info.peer.c_str(), info.device.c_str(), info.transport.c_str()) +
                   joined(*person);
        }
        case host::idNumberEvent:
            // NOLINTNEXTLINE(performance-no-int-to-ptr)
            return std::to_string(*reinterpret_cast<const std::int64_t*>(param)) + " | " + joined(*person);
        case host::cardNumberEvent:
            return std::to_string(param) + ' ' + std::to_string(reinterpret_cast<std::intptr_t>(data));
        default:
            return std::to_string(param) + ' ' + static_cast<const char*>(data);
        }
    }

    std::mutex lock; // guards `lines`
    std::vector<std::string> lines;
};

class ReportHooks : public testing::Test {
protected:
    // Before the first call of a hook, which reads them for the life of the process.
    void configure(const std::string& settings) const {
        site.write("config/static.ini", "[q7]\napp-sync-msg-handler=1\n" + settings);
    }

    static void swipe(std::string_view text, bool isUdp = true) {
        RptMsgHandler_SyncMsgHandler(0, asBytes(text), "127.0.0.1:5000", isUdp, false);
    }
    static void signal(std::string_view payload) {
        const OwnedBytes message = makeReport(ReportKind::signalChange, 0, payload);
        RptMsgHandler_SyncMsgHandler(6, message, "127.0.0.1:5000", true, false);
    }

    const test::TestSite site;
    EventLines events;
};

constexpr const char* noPerson = ",,,,,,,,,,,,";

// The rows of data/host.db that `query` selects, each as its `columns` texts between "|".
std::vector<std::string> hostRows(std::string_view query, int columns) {
    const std::string file = (std::filesystem::current_path() / "data/host.db").string();
    platform::odbc::Connection connection{"Driver=SQLite3;Database=" + file + ";", {}};
    platform::odbc::Statement statement{connection, query};
    statement.execute();
    std::vector<std::string> rows;
    while (statement.fetch()) {
        std::string row = statement.text(0).value_or("NULL");
        for (int column = 1; column < columns; ++column)
            row += '|' + statement.text(column).value_or("NULL");
        rows.push_back(row);
    }
    return rows;
}

TEST_F(ReportHooks, WithoutTheSettingTheMessageHookDoesNothing) {
    site.write("config/static.ini", "[q7]\nnotify_card_read_event=1\nnotify_2nd_read_event=1\ndirect-save=1");
    swipe("123|1|7|0");
    signal("1;0|7|x");
    RptMsgHandler_SyncMsgHandler(4, makeReport(ReportKind::connectionCheck, 0, "7"), "127.0.0.1:5000", true, false);
    EXPECT_THAT(events.taken(), IsEmpty());
    EXPECT_THAT(site.hostLog(), IsEmpty());
}

TEST_F(ReportHooks, ASwipeGivesItsNumberAndDirectionAndWithTheSettingItsScan) {
    configure("notify_card_read_event=1");
    platform::setClock(test::saturdayMorning);
    swipe("123456|2|7|0|2024-03-09 07:05:30|2|3|1|Gate", false);
    swipe("99|0|8|41");
    swipe("16777217");
    EXPECT_THAT(events.taken(),
                ElementsAre("209 123456 257",
                            std::string{"206 123456 r1 d2 dir1 ok1 成功/2/2024-03-09 07:05:30 "
                                        "[结果=成功,设备=Gate(7),应用=2,来源=127.0.0.1:5000] id7 0,2 "
                                        "127.0.0.1:5000 Gate tcp | "} +
                                noPerson,
                            "209 99 1",
                            std::string{"206 99 r-1 d-1 dir0 ok0 已挂失/0/ [结果=已挂失,设备=8(8),应用=0,"
                                        "来源=127.0.0.1:5000] id8 0,2 127.0.0.1:5000 8 udp | "} +
                                noPerson,
                            "209 1 1",
                            std::string{"206 16777217 r-1 d-1 dir0 ok0 成功// [结果=成功,设备=(),应用=,"
                                        "来源=127.0.0.1:5000] id0 0,2 127.0.0.1:5000  udp | "} +
                                noPerson));
    EXPECT_THAT(site.hostLog(), HasSubstr("收到刷卡同步上报，设备=7，号码=123456，格式化后=123456"));
}

TEST_F(ReportHooks, NumbersOfSeveralBlocksGiveTheIdNumberAndItsHolder) {
    configure("notify_2nd_read_event=1\nic-block-mode=1");
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"0123456789", {"209 6016277 1"}},
        {"A-B-C-11010519491231002X-张三|1|7|0|||||",
         {"209 16777215 1", "1002 0 | 张三,女,,1949-12-31,11010519491231002X,,,,,B-C-A,,,"}},
        {"255-李四-110105194912310038-K|1|7|0||||2",
         {"209 16777215 513", "1002 0 | 李四,男,,1949-12-31,110105194912310038,,,,,K,,2,000000ff"}},
        {"A-B-110105194912310038", {"209 0 1"}},
        {"0123456789ABCDEF0123456789ABCDEF|1|7", {"209 1234567 1"}},
        {"0123456789ABCDEF0123456789ABCDE|1|7", {"209 6016277 1"}},
    };
    for (const auto& [text, raised] : cases) {
        swipe(text);
        EXPECT_EQ(events.taken(), raised) << text;
    }
    EXPECT_THAT(site.hostLog(), HasSubstr("收到身份证同步上报，号码=110105194912310038"));
}

// Answers event 205 as a host would, and notes what it was offered.
class RecordListener : public host::CEventHandler {
public:
    explicit RecordListener(std::string answer) : answer{std::move(answer)} {
        host::CEventManager::Instance()->addListener(host::recordOfferEvent, this);
    }
    ~RecordListener() override { host::CEventManager::Instance()->removeListener(host::recordOfferEvent, this); }
    RecordListener(const RecordListener&) = delete;
    RecordListener& operator=(const RecordListener&) = delete;

    std::string GetClassString() override { return "RecordListener"; }
    void Dump(std::ostream& /*stream*/) override {}
    int Initialize(const std::map<std::string, std::string>& /*parameters*/) override { return 0; }

    int handle(int /*event*/, std::intptr_t param, void* data) override {
        auto& offer = *static_cast<host::RecordOffer*>(data);
        // The peer's address comes in the integer parameter.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        offered = std::to_string(reinterpret_cast<const ACE_INET_Addr*>(param)->get_port_number()) + ' ' +
                  offer.attributes["success"] + ' ' + std::string{asText(offer.report)};
        offer.attributes["success"] = answer;
        return 0;
    }

    std::string answer;
    std::string offered;
};

TEST(RecordOffer, OnlyAHostThatSaysYesHasTheRecordConfirmed) {
    const test::TestSite site;
    const ACE_INET_Addr peer{5000, "127.0.0.1"};
    const std::string report{"\xC8\x02\x00\x03\x01\x00\x00\x00"
                             "abc",
                             11};
    EXPECT_EQ(askHostVerification(peer, asBytes(report), false), -1) << "nobody listens";

    const std::vector<std::pair<std::string, int>> answers{{"1", 0},      {"true", 0}, {"Yes", 0}, {"0", -1},
                                                           {"false", -1}, {"", -1},    {"no", -1}};
    for (const auto& [answer, result] : answers) {
        RecordListener host{answer};
        EXPECT_EQ(askHostVerification(peer, asBytes(report), true), result) << answer;
        EXPECT_EQ(host.offered, "5000 0 " + report);
    }
}

TEST_F(ReportHooks, SignalTextsRaiseAnEventForEachChangedSignal) {
    configure("app-signal=1");
    signal("5;1|7|x|0|0|0|0|0|0|0|0|a|b");
    signal("0;255|7|x|0|0|0|0|0|0|0|0");
    signal("2;0|7||0|0|0|0|0|0|0|0");
    signal("2;0||x");
    signal("2|7|x");
    for (const char* malformed : {"x;1|7|t", "2;0x|7|t", "1;0;9|8|t", " 2 ;0|7|t"})
        signal(malformed);
    signal(platform::formatText("%d;0|7|x|%u|%u|0|0|0|0|0|%u", static_cast<int>(0x80000083U), 0x0302000BU, 0x0300000BU,
                                0x0005000BU));
    swipe("1;2|7|x");
    EXPECT_THAT(events.taken(), ElementsAre("207 196609 7", "207 65537 7", "90013 2 7", "207 131073 7", "207 524289 7",
                                            "90013 5 7", "207 2097153 7"));
}

TEST_F(ReportHooks, ReportsOfOtherKindsAreTracedAndReadNoFurtherThanTheyReach) {
    configure("notify_card_read_event=1");
    RptMsgHandler_SyncMsgHandler(4, makeReport(ReportKind::connectionCheck, 0, "7|0"), "127.0.0.1:5000", true, false);
    RptMsgHandler_SyncMsgHandler(5, makeReport(ReportKind::deviceMessage, 0, "rawId=1"), "127.0.0.1:5000", true, true);
    OwnedBytes claimsMore = makeReport(ReportKind::signalChange, 0, "1;0|7|x");
    claimsMore[3] = 0xFF;
    RptMsgHandler_SyncMsgHandler(6, claimsMore, "127.0.0.1:5000", true, false);
    RptMsgHandler_SyncMsgHandler(6, asBytes("\xC8\x06\x01"), "127.0.0.1:5000", true, false);
    EXPECT_THAT(events.taken(), ElementsAre("207 65537 7"));
    EXPECT_THAT(site.hostLog(), HasSubstr("Q7::RptMsgHandler_SyncMsgHandler ignore connection check msg, cmd=4"));
    EXPECT_THAT(site.hostLog(), HasSubstr("Q7::RptMsgHandler_SyncMsgHandler ignore msg, cmd=5"));
}

// A block as a controller sends it for a resident ID card, with this number, fields padded with blanks as on the
// card, no photo, and behind it the controller's text.
OwnedBytes idCardBlock(std::u16string_view idNumber, std::string_view extension) {
    OwnedBytes block(1295, 0);
    block[0] = block[1] = block[2] = 0xAA;
    const auto put = [&](std::size_t at, std::size_t width, std::u16string_view text) {
        for (std::size_t index = 0; index < width / 2; ++index) {
            const char16_t unit = index < text.size() ? text[index] : u' ';
            block.at(14 + at + 2 * index) = static_cast<std::uint8_t>(unit & 0xFFU);
            block.at(14 + at + 2 * index + 1) = static_cast<std::uint8_t>(unit >> 8U);
        }
    };
    put(0, 30, u"张三");
    put(30, 2, u"1");
    put(32, 4, u"01");
    put(36, 16, u"19491231");
    put(52, 70, u"北京市");
    put(122, 36, idNumber);
    put(158, 30, u"北京市公安局");
    put(188, 16, u"20200101");
    put(204, 16, u"20400101");
    put(220, 36, u"");
    block.insert(block.end(), extension.begin(), extension.end());
    return block;
}

TEST_F(ReportHooks, AnIdCardBlockGivesItsHolderAndAPhotoOnlyForAPlainNumber) {
    configure("notify_2nd_read_event=1\nnotify_card_read_event=1");
    serveHostIdCardFunctions();
    site.write("img/11010519491231002X.bmp", "BM photo");
    const OwnedBytes block = idCardBlock(u"11010519491231002X", "x|3|7|0|2024-03-09 07:05:30|1|2|2|Gate");
    RptMsgHandler_SyncMsgHandler(0, block, "127.0.0.1:5000", true, false);
    const std::string person = "张三,男,汉,1949-12-31,11010519491231002X,北京市,北京市公安局,20200101,20400101,,,2,";
    EXPECT_THAT(events.taken(), ElementsAre("209 16777215 513", "1002 0 | " + person,
                                            "206 11010519491231002X r0 d1 dir2 ok1 成功/3/2024-03-09 07:05:30 "
                                            "[结果=成功,设备=Gate(7),应用=3,来源=127.0.0.1:5000] id7 0,2 "
                                            "127.0.0.1:5000 Gate udp | " +
                                                person));
    EXPECT_EQ(site.read("img/P11010519491231002X.bmp"), "BM photo");

    // "img\P" and ".\img\" before this number name a file in the site's folder.
    site.write("outside12345678.bmp", "not a photo");
    std::filesystem::create_directories("img/P..");
    RptMsgHandler_SyncMsgHandler(0, idCardBlock(u"../outside12345678", ""), "127.0.0.1:5000", true, false);
    EXPECT_THAT(events.taken(), testing::Contains(HasSubstr("1002 0 | 张三,男,汉,1949-12-31,../outside12345678,")));
    EXPECT_FALSE(std::filesystem::exists("img/P../outside12345678.bmp"));

    // Refused by the parser, it gives nothing; as a request, it is a swipe.
    RptMsgHandler_SyncMsgHandler(0, OwnedBytes(1294, 0), "127.0.0.1:5000", true, false);
    EXPECT_THAT(events.taken(), IsEmpty());
    RptMsgHandler_SyncMsgHandler(0, block, "127.0.0.1:5000", true, true);
    EXPECT_THAT(events.taken(), ElementsAre("209 0 1", HasSubstr("206 \xAA\xAA\xAA r-1")));
}

TEST_F(ReportHooks, TwoDirectionSignalsInTimeLogAPassUnlessACardWasJustRead) {
    configure("dir-signals=1;2");
    const auto at = [](int second) { platform::setClock(test::saturdayMorning + std::chrono::seconds{second}); };
    const auto rise = [&](int second, std::string_view device, int number) {
        at(second);
        signal(std::to_string(1 << (number - 1)) + ";0|" + std::string{device} + "|x");
    };
    rise(0, "a", 1), rise(1, "a", 2);
    rise(0, "b", 2), rise(1, "b", 1);
    rise(0, "c", 1), rise(5, "c", 2), rise(6, "c", 1);
    rise(0, "e", 1), rise(2, "e", 1), rise(4, "e", 2);
    at(0), swipe("123|1|d|0");
    rise(3, "d", 1), rise(4, "d", 2), rise(20, "d", 1), rise(21, "d", 2);

    EXPECT_THAT(hostRows("select device, direction, category, type, person, result, source, operator_id, "
                         "operator_name, read_time, card, remark from card_read_log order by id",
                         12),
                ElementsAre("a|1|door|5|系统|1|3|0|local|2024-03-09 07:05:31.000||",
                            "b|2|door|5|系统|1|3|0|local|2024-03-09 07:05:31.000||",
                            "c|2|door|5|系统|1|3|0|local|2024-03-09 07:05:36.000||",
                            "e|1|door|5|系统|1|3|0|local|2024-03-09 07:05:34.000||",
                            "d|1|door|5|系统|1|3|0|local|2024-03-09 07:05:51.000||"));
    const std::string lines = site.read("signal.txt");
    EXPECT_THAT(lines, testing::StartsWith(
                           "2024-03-09 07:05:30 控制器a 信号1触发\r\n2024-03-09 07:05:31 控制器a 信号2触发\r\n"));
    EXPECT_EQ(test::countOf("\r\n", lines), 14);
}

// Device texts come from the network: a flood of new ones must not grow the hooks' memory for good.
TEST_F(ReportHooks, DevicesAreRememberedOnlyForTheSecondsThatTheirReadsAndSignalsCount) {
    if (!test::heapCanBeMeasured())
        GTEST_SKIP() << "the heap cannot be measured here";
    configure("dir-signals=1");
    constexpr int devices = 3'000;
    const auto readAndSignal = [&](int round) {
        platform::setClock(test::saturdayMorning + std::chrono::minutes{round});
        for (int index = 0; index < devices; ++index) {
            const std::string device = std::to_string(round * devices + index);
            swipe("1|1|" + device + "|0");
            signal("1;0|" + device + "|x");
        }
        events.taken();
    };
    const auto heapInUse = [] { return static_cast<std::int64_t>(test::heapInUse()); };
    swipe("1|1|warm-up|0");
    const std::int64_t before = heapInUse();
    readAndSignal(0);
    const std::int64_t firstRound = heapInUse() - before;
    readAndSignal(1);
    readAndSignal(2);
    const std::int64_t laterRounds = heapInUse() - before - firstRound;
    EXPECT_LT(laterRounds, firstRound / 4) << "first round " << firstRound;
}

TEST_F(ReportHooks, HoldersOfIdNumbersAreStoredWithTheSetting) {
    configure("direct-save=2\ndirect-save-org-name=总部");
    serveHostIdCardFunctions();
    swipe("255-李四-110105194912310038-K|1|7|0||||2");
    RptMsgHandler_SyncMsgHandler(0, idCardBlock(u"11010519491231002X", ""), "127.0.0.1:5000", true, false);
    swipe("12345678901234567|1|7|0");
    RptMsgHandler_SyncMsgHandler(0, idCardBlock(u"../outside12345678", ""), "127.0.0.1:5000", true, false);
    swipe("110105194912310046|1|7|0"); // a number alone: no holder to keep
    EXPECT_THAT(hostRows("select number, mode, organisation, photo_path, name, sex, nation, birth, address, issuer, "
                         "valid_from, valid_to, block_text, block_key from id_card_holder order by number",
                         14),
                ElementsAre("../outside12345678|2|总部||张三|男|汉|1949-12-31|北京市|北京市公安局|20200101|20400101||",
                            "11010519491231002X|2|总部|.\\img\\11010519491231002X.bmp|张三|男|汉|1949-12-31|北京市|"
                            "北京市公安局|20200101|20400101||",
                            "110105194912310038|2|总部||李四|男||1949-12-31|||||K|000000ff"));
}

} // namespace
} // namespace Q7
