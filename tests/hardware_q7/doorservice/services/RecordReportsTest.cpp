#include "hardware_q7/doorservice/services/records/UnsentRecords.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "tests/hardware_q7/doorservice/ServiceFixture.h"
#include "tests/support/TestDatabase.h"

namespace Q7 {
namespace {

using test::fromCommand;
using testing::ElementsAre;
using testing::HasSubstr;

// The confirmation of a record whose flag is 0x12345678, from its command byte on.
constexpr const char* confirmation = "44 00 00 04 78 56 34 12 5c";

constexpr const char* fileSettings = "[common]\nsave-type=0\n[data]\nformat=txt\ndatadir=rec\\\n";

test::Frame recordReport(std::uint8_t kind, const std::string& payload, std::uint32_t flag = 0x12345678) {
    test::Frame report = test::report(kind, payload);
    for (std::size_t at = 0; at < 4; ++at)
        report[4 + at] = static_cast<std::uint8_t>(flag >> (8 * at));
    return report;
}

// A card record; the acknowledgement number is the last field.
std::string cardText(const std::string& card, int ackNo) {
    return card + "|x|DEV|0|2024-03-09 07:00:00|1|1|1||||||||" + std::to_string(ackNo);
}

class RecordReports : public ServiceFixture {
protected:
    RecordReports() {
        platform::setClock(test::saturdayMorning);
        service.hookOverrides.asyncRecordHook = [this](const ACE_INET_Addr& /*peer*/, Bytes report, bool /*isHttp*/) {
            const std::lock_guard guard{hookLock};
            offered.push_back(report.size());
            return accepts ? 0 : -1;
        };
    }

    ~RecordReports() override { service.hookOverrides.asyncRecordHook = nullptr; }

    // The card numbers of the lines in the record files, in the order of their files and lines.
    std::vector<std::string> storedCards() const {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists("rec"))
            files.assign(std::filesystem::directory_iterator{"rec"}, {});
        std::ranges::sort(files);
        std::vector<std::string> cards;
        for (const auto& file : files) {
            const std::string content = platform::fromCrLf(site.read(file));
            for (const std::string_view line : platform::split(content, "\n")) {
                if (!line.empty())
                    cards.emplace_back(platform::split(line, "\t")[6]);
            }
        }
        return cards;
    }

    // Sends the reports, takes the confirmations that the host's answer leads to, and waits until the service has
    // handled them all and sent nothing more.
    void sendAll(const Peer& device, const std::vector<test::Frame>& reports) const {
        for (const test::Frame& report : reports)
            device.sendPackage(report);
        for (std::size_t count = 0; accepts && count < reports.size(); ++count)
            EXPECT_EQ(fromCommand(device.receive(37)), confirmation);
        EXPECT_TRUE(checksIn(device));
    }

    std::mutex hookLock;
    std::vector<std::size_t> offered; // the size of each report that the hook saw
    std::atomic<bool> accepts = true;
};

TEST_F(RecordReports, ARecordIsConfirmedOnlyOnceTheHostHasAcceptedIt) {
    start(fileSettings);
    const Peer device = join(Peer::udp);
    accepts = false;
    sendAll(device, {recordReport(2, cardText("20", 1)), recordReport(3, "30")});
    accepts = true;
    sendAll(device, {recordReport(2, cardText("21", 1))});
    stop();
    EXPECT_THAT(offered, ElementsAre(8 + cardText("20", 1).size(), 10, 8 + cardText("21", 1).size()));
    EXPECT_THAT(storedCards(), ElementsAre("21"));
    EXPECT_EQ(logCount("-------------------------异步消息--------------------------\r\n"), 3);
    EXPECT_THAT(site.runLog(),
                HasSubstr("异步详细信息：记录标志=0305419896,设备=DEV-" + device.address() + ",条码及卡号=21\r\n"));
}

TEST_F(RecordReports, SaveAsynRecDecidesWhichCardAndIdCardRecordsAreStored) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"0", {}},
        {"1", {"20", "21", "30"}},
        {"2", {"21", "30"}},
    };
    for (const auto& [rule, stored] : cases) {
        std::filesystem::remove_all("rec");
        start(std::string{fileSettings} + "[common]\nsave-asyn-rec=" + rule + "\n");
        const Peer device = join(Peer::tcp);
        sendAll(device, {recordReport(2, cardText("20", 0)), recordReport(2, cardText("21", 1)),
                         recordReport(3, cardText("30", 1)), recordReport(1, cardText("10", 1)),
                         recordReport(7, cardText("16", 1))});
        stop();
        EXPECT_EQ(storedCards(), stored) << rule;
    }
    EXPECT_THAT(site.runLog(), HasSubstr(",操作日志,远程开门\r\n"));
    EXPECT_THAT(site.runLog(), HasSubstr(",事件变化日志,10\r\n"));
}

TEST_F(RecordReports, ApplicationTwoStoresACardRecordTwice) {
    start(std::string{fileSettings} + "[common]\nsave-asyn-rec=1\n[app]\nappid=2\n");
    const Peer device = join(Peer::udp);
    sendAll(device, {recordReport(2, cardText("20", 0)), recordReport(3, cardText("30", 0))});
    accepts = false;
    sendAll(device, {recordReport(2, cardText("22", 0))});
    stop();
    EXPECT_THAT(storedCards(), ElementsAre("20", "20", "30"));
    EXPECT_EQ(logCount("DEBUG：app2保存记录"), 1);
}

TEST_F(RecordReports, RecordsThatTheStoreCouldNotTakeAreKeptAtAStopWithTheirReceiptTime) {
    start("[common]\nsave-type=2\nsave-asyn-rec=1\nsave-rec-url=http://127.0.0.1:9/r?c=%s\n");
    const Peer device = join(Peer::udp);
    sendAll(device, {recordReport(2, cardText("first", 0)), recordReport(2, cardText("waiting", 0))});
    stop();

    RecordBatch kept;
    for (const std::string& file : UnsentFolder{".\\data\\unsent"}.files()) {
        const auto records = decodeRecords(site.read(platform::nativePath(file)));
        ASSERT_TRUE(records) << file;
        kept.insert(kept.end(), records->begin(), records->end());
    }
    ASSERT_EQ(kept.size(), 2U);
    EXPECT_EQ(kept[0].cardNo + " " + kept[1].cardNo, "first waiting");
    EXPECT_EQ(kept[1].remark, "异步日志接收于2024-03-09 07:05:30");
    EXPECT_EQ(kept[1].device.deviceName, "DEV");
}

// Nothing but the service's own one-second tick sends it: no record comes.
TEST_F(RecordReports, ARecordKeptByAnEarlierRunIsStoredByTheRunningService) {
    if (const std::string reason = test::TestDatabase::missing(test::DatabaseKind::sqlite); !reason.empty())
        GTEST_SKIP() << reason;
    const test::TestDatabase database{test::DatabaseKind::sqlite};
    database.run("CREATE TABLE r (t text, f text, photo blob)");
    PassRecord kept;
    kept.cardNo = "7";
    kept.device.logTime = "2024-03-09 07:00:00";
    kept.device.listField1 = "u7";
    site.write("data/unsent/unsent-00000001.txt", encodeRecords({kept}));
    start("[common]\nsave-type=1\n[app]\nappid=7\n[db]\ndbstr=" + database.connectString() +
          "\nsqlstr=INSERT INTO r VALUES (:t<char[32]>, :1<char[16]>, :p<raw_long>)\n");
    EXPECT_TRUE(test::eventually([] { return !std::filesystem::exists("data/unsent/unsent-00000001.txt"); }));
    stop();
    EXPECT_EQ(database.query("SELECT t || ' ' || f FROM r"), "2024-03-09 07:00:00 u7");
}

TEST_F(RecordReports, ASiteWithoutAStoreForItsTypeKeepsNothing) {
    for (const char* type : {"1", "2"}) {
        start(std::string{"[common]\nsave-asyn-rec=1\nsave-type="} + type + "\n");
        const Peer device = join(Peer::udp);
        sendAll(device, {recordReport(2, cardText("20", 0))});
        stop();
        EXPECT_FALSE(std::filesystem::exists("data/unsent")) << type;
    }
    EXPECT_EQ(logCount("1条记录未能保存，因未配置存储而不保留"), 2);
}

} // namespace
} // namespace Q7
