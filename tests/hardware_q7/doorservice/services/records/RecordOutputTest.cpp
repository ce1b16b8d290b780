#include "hardware_q7/doorservice/services/records/RecordOutput.h"

#include "hardware_q7/doorservice/services/records/RecordStores.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <deque>

namespace Q7 {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A store that notes the card numbers of each batch and gives the fates that the test has set, `stored` after them.
struct FakeStore {
    RecordFates operator()(const RecordBatch& batch) {
        std::string cards;
        for (const PassRecord& record : batch)
            cards += record.cardNo + " ";
        batches.push_back(cards);
        RecordFates result;
        for (std::size_t at = 0; at < batch.size(); ++at) {
            result.push_back(fates.empty() ? RecordFate::stored : fates.front());
            if (!fates.empty())
                fates.pop_front();
        }
        return result;
    }

    std::vector<std::string> batches;
    std::deque<RecordFate> fates;
};

class RecordOutputTest : public testing::Test {
protected:
    RecordOutputTest() {
        platform::setClock(start);
        openLogFile("run.log");
    }

    std::string log() const { return site.read("run.log"); }

    void begin(int bufferSize = 20, int repeatSeconds = 0, bool keepsUnsent = true) {
        RecordOutput::Options options{.bufferSize = bufferSize, .repeatSeconds = repeatSeconds};
        options.store = [this](const RecordBatch& batch) { return store(batch); };
        if (keepsUnsent)
            options.unsent = unsent;
        options.resendDelay = std::chrono::milliseconds{0};
        output.start(std::move(options), [this](RecordOutput::Job job) {
            if (refusesJobs)
                return false;
            jobs.push_back(std::move(job));
            return true;
        });
    }

    void at(int second) { platform::setClock(start + std::chrono::seconds{second}); }

    void add(const std::string& cardNo) {
        PassRecord record;
        record.cardNo = cardNo;
        output.add(record);
    }

    // As a storing thread would.
    void runJobs() {
        while (!jobs.empty()) {
            const RecordOutput::Job job = std::move(jobs.front());
            jobs.erase(jobs.begin());
            job();
        }
    }

    std::vector<std::string> unsentFiles() const {
        std::vector<std::string> names;
        for (const std::string& name : unsent->files())
            names.push_back(name.substr(name.rfind('\\') + 1));
        return names;
    }

    static constexpr platform::Time start = test::saturdayMorning;
    const test::TestSite site;
    const std::shared_ptr<UnsentFolder> unsent = std::make_shared<UnsentFolder>(".\\data\\unsent");
    FakeStore store;
    std::vector<RecordOutput::Job> jobs;
    bool refusesJobs = false;
    RecordOutput output;
};

TEST_F(RecordOutputTest, TheFirstRecordGoesAtOnceAndThenABatchWhenTheBufferIsFull) {
    begin(3);
    for (int second = 0; second < 6; ++second) {
        at(second);
        add(std::to_string(second));
    }
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("0 ", "1 2 3 4 "));
}

TEST_F(RecordOutputTest, ABufferSizeOfZeroHandsOverEachRecord) {
    begin(0);
    for (const char* card : {"a", "b", "c"})
        add(card);
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("a ", "b ", "c "));
}

TEST_F(RecordOutputTest, ARecordWaitsThirtySecondsAfterTheLastHandOverEvenWhenNoOtherComes) {
    begin();
    add("first");
    at(10);
    add("second");
    at(29);
    output.tick();
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("first "));
    at(30);
    output.tick();
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("first ", "second "));

    // A record 30 seconds after the last hand-over takes the waiting ones along.
    at(40);
    add("third");
    at(60);
    add("fourth");
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("first ", "second ", "third fourth "));
}

TEST_F(RecordOutputTest, ACardThatComesBackWithinTheRepeatTimeIsNotStored) {
    begin(0, 5);
    for (const int second : {0, 3, 7, 13, 18}) {
        at(second);
        add("card");
        add(second == 0 ? "other" : "card" + std::to_string(second));
    }
    runJobs();
    EXPECT_THAT(store.batches,
                ElementsAre("card ", "other ", "card3 ", "card7 ", "card ", "card13 ", "card ", "card18 "));
}

TEST_F(RecordOutputTest, AStopHandsOverWhatWaits) {
    begin();
    add("a");
    add("b");
    add("c");
    output.stop();
    output.tick();
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("a ", "b c "));
}

TEST_F(RecordOutputTest, ABatchThatFailsIsKeptAndSentAgainOldestFirstUntilItIsStored) {
    begin(0);
    store.fates = {RecordFate::retry, RecordFate::retry};
    add("a");
    add("b");
    runJobs();
    EXPECT_THAT(unsentFiles(), ElementsAre("unsent-00000001.txt", "unsent-00000002.txt"));

    // The first attempt to send again fails, and holds the later batch back.
    store.fates = {RecordFate::retry};
    output.tick();
    runJobs();
    EXPECT_THAT(unsentFiles(), ElementsAre("unsent-00000001.txt", "unsent-00000002.txt"));
    output.tick();
    output.tick();
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("a ", "b ", "a ", "a ", "b "));
    EXPECT_THAT(unsentFiles(), ElementsAre());
    EXPECT_THAT(log(), HasSubstr("1条记录已存入.\\data\\unsent\\unsent-00000002.txt"));
}

TEST_F(RecordOutputTest, OnlyThePartThatFailedIsSentAgain) {
    begin(2);
    add("first");
    add("a");
    add("b");
    add("c");
    store.fates = {RecordFate::stored, RecordFate::retry, RecordFate::stored, RecordFate::retry};
    runJobs();
    output.tick();
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("first ", "a b c ", "a c "));
}

TEST_F(RecordOutputTest, ARefusedRecordIsSetAsideAndHoldsUpNothing) {
    begin(1);
    add("good");
    add("bad");
    add("later");
    store.fates = {RecordFate::stored, RecordFate::refused, RecordFate::stored};
    runJobs();
    output.tick();
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("good ", "bad later "));
    EXPECT_THAT(unsentFiles(), ElementsAre());
    const auto refused = decodeRecords(site.read("data/unsent/refused.txt"));
    ASSERT_TRUE(refused);
    ASSERT_EQ(refused->size(), 1U);
    EXPECT_EQ(refused->front().cardNo, "bad");
    EXPECT_THAT(log(), HasSubstr("1条记录被拒绝保存，已存入.\\data\\unsent\\refused.txt"));
}

TEST_F(RecordOutputTest, ARestartSendsWhatAnEarlierRunLeft) {
    PassRecord left;
    left.cardNo = "left";
    UnsentFolder{".\\data\\unsent"}.keep({left});
    site.write("data/unsent/unsent-00000007.txt.tmp", "half a file");
    site.write("data/unsent/unsent-00000009.txt", "not a batch");
    begin();
    output.tick();
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("left "));
    EXPECT_THAT(unsentFiles(), ElementsAre());
    EXPECT_EQ(site.read("data/unsent/unsent-00000009.txt.bad"), "not a batch");
}

TEST_F(RecordOutputTest, ARecordIsKeptWhenTheQueueRefusesIt) {
    begin(0);
    refusesJobs = true;
    add("a");
    EXPECT_THAT(unsentFiles(), ElementsAre("unsent-00000001.txt"));
    EXPECT_EQ(test::countOf("入队消息失败", log()), 1);
    refusesJobs = false;
    output.tick();
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("a "));
}

TEST_F(RecordOutputTest, WithoutAConfiguredStoreNothingIsKept) {
    begin(0, 0, false);
    store.fates = {RecordFate::retry};
    add("a");
    runJobs();
    output.tick();
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("a "));
    EXPECT_FALSE(std::filesystem::exists("data/unsent"));
}

TEST(UnsentRecords, AFileGivesBackEveryFieldOfItsRecords) {
    PassRecord odd;
    odd.valid = false;
    odd.passTime = {2024, 3, 9, 7, 5, 30, -1, 6};
    odd.name = "珅錦 a\tb\r\nc%41";
    odd.remark = std::string{"nul\0here", 8};
    odd.device.listField1 = "u7";
    odd.ackNo = 4'000'000'000;
    PassRecord plain;
    plain.cardNo = "88";
    const std::string text = encodeRecords({odd, plain});
    EXPECT_THAT(text, HasSubstr("\t珅錦 a%09b%0D%0Ac%2541\t"));
    const auto back = decodeRecords(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2U);
    EXPECT_EQ(encodeRecords(*back), text);
    EXPECT_EQ((*back)[0].name, odd.name);
    EXPECT_EQ((*back)[0].remark, odd.remark);
    EXPECT_EQ((*back)[0].ackNo, odd.ackNo);
    EXPECT_EQ((*back)[0].passTime.fraction, -1);
    EXPECT_FALSE((*back)[0].valid);
    EXPECT_EQ((*back)[1].cardNo, "88");

    for (const std::string& broken : std::vector<std::string>{
             text.substr(0, text.size() - 1), text.substr(0, text.size() - 5), "", "q7-records 1\n1\t2\n"})
        EXPECT_FALSE(decodeRecords(broken));
}

TEST(RecordStores, ATypeIsConfiguredByItsConnectionAndStatement) {
    const test::TestSite site;
    const std::vector<std::pair<std::string, bool>> cases{
        {"", false},
        {"[db]\ndbstr=x\n", false},
        {"[db]\ndbstr=x\nsqlstr=insert\n", true},
        {"[db]\nsqlstr=insert\n[db0]\ndbstr-crypt=0A0B\n", true},
        {"[db]\ndbstr=x\nsqlstr=insert\n[db0]\nsqlstr=\n", true},
    };
    for (const auto& [settings, hasDb] : cases) {
        site.write("config.ini", settings);
        EXPECT_EQ(isStoreConfigured(1), hasDb) << settings;
        EXPECT_FALSE(isStoreConfigured(0));
    }
}

// The URL is read once for the process: what was read first holds for the store and for the question alike.
TEST(RecordStores, TheUrlTypeIsConfiguredByTheUrlThatTheStoreUses) {
    const test::TestSite site;
    site.write("config.ini", "[common]\nsave-rec-url=http://127.0.0.1:9/r?c=%s\n");
    EXPECT_TRUE(isStoreConfigured(2));
    site.write("config.ini", "");
    EXPECT_TRUE(isStoreConfigured(2));
    EXPECT_FALSE(isStoreConfigured(1));
}

TEST(RecordStores, NoUrlReadFirstStaysNoUrl) {
    const test::TestSite site;
    EXPECT_THAT(sendRecordsToUrl(RecordBatch(1)), testing::ElementsAre(RecordFate::retry));
    site.write("config.ini", "[common]\nsave-rec-url=http://127.0.0.1:9/r?c=%s\n");
    EXPECT_FALSE(isStoreConfigured(2));
}

} // namespace
} // namespace Q7
