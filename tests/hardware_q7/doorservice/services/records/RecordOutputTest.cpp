#include "hardware_q7/doorservice/services/records/RecordOutput.h"

#include "hardware_q7/doorservice/services/records/RecordStores.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <deque>
#include <set>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

namespace Q7 {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A store that notes the card numbers of each batch and gives the fates that the test has set, `stored` after them;
// a card of `failing` is always `retry`. It throws for as many batches as `throws` says.
struct FakeStore {
    RecordFates operator()(const RecordBatch& batch) {
        std::string cards;
        for (const PassRecord& record : batch)
            cards += record.cardNo + " ";
        batches.push_back(cards);
        if (throws > 0) {
            --throws;
            throw std::runtime_error{"store failed"};
        }
        RecordFates result;
        for (const PassRecord& record : batch) {
            result.push_back(fates.empty() ? RecordFate::stored : fates.front());
            if (!fates.empty())
                fates.pop_front();
            if (failing.contains(record.cardNo))
                result.back() = RecordFate::retry;
        }
        return result;
    }

    std::vector<std::string> batches;
    std::deque<RecordFate> fates;
    std::set<std::string> failing;
    int throws = 0;
};

// While it lives, the file can be read but neither removed nor replaced, even by root.
class FrozenFile {
public:
    explicit FrozenFile(const std::string& path) : file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)} {
        isFrozen = file >= 0 && setImmutable(true);
    }
    ~FrozenFile() {
        if (isFrozen)
            setImmutable(false);
        if (file >= 0)
            ::close(file);
    }
    FrozenFile(const FrozenFile&) = delete;
    FrozenFile& operator=(const FrozenFile&) = delete;

    bool frozen() const { return isFrozen; }

private:
    bool setImmutable(bool on) const {
        int flags = 0;
        if (::ioctl(file, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        return ::ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int file;
    bool isFrozen = false;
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
        options.resendDelay = resendDelay;
        options.steadyNow = [this] { return steady; };
        output.start(std::move(options), [this](RecordOutput::Job job) {
            if (refusesJobs)
                return false;
            jobs.push_back(std::move(job));
            return true;
        });
    }

    // On both clocks.
    void at(int second) {
        platform::setClock(start + std::chrono::seconds{second});
        steady = RecordOutput::SteadyTime{} + std::chrono::hours{1} + std::chrono::seconds{second};
    }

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
    RecordOutput::SteadyTime steady = RecordOutput::SteadyTime{} + std::chrono::hours{1};
    FakeStore store;
    std::chrono::milliseconds resendDelay{0};
    std::vector<RecordOutput::Job> jobs;
    bool refusesJobs = false;
    RecordOutput output;
};

TEST_F(RecordOutputTest, TheFirstRecordGoesAtOnceAndThenABatchWhenTheBufferIsFull) {
    begin(3);
    for (int second = 0; second < 6; ++second) {
        at(second);
        add(std::to_string(second));
        runJobs();
    }
    EXPECT_THAT(store.batches, ElementsAre("0 ", "1 2 3 4 "));
}

TEST_F(RecordOutputTest, AFullBatchGathersMoreWhileTheOneBeforeIsStillOnItsWay) {
    begin(3);
    for (const char* card : {"a", "b", "c", "d", "e", "f"})
        add(card);
    output.tick(); // "a" is still on its way
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("a "));
    output.tick(); // and now it is stored
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("a ", "b c d e f "));

    // Up to a limit.
    for (const char* card : {"g", "g", "g", "g"})
        add(card);
    for (std::size_t count = 0; count <= RecordOutput::maxGathered; ++count)
        add("h");
    runJobs();
    ASSERT_EQ(store.batches.size(), 4U);
    EXPECT_EQ(store.batches[2], "g g g g ");
    EXPECT_EQ(store.batches[3].size(), 2 * (RecordOutput::maxGathered + 1));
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

// The time of day goes back an hour after the first record: the second still waits only its 30 seconds.
TEST_F(RecordOutputTest, TheThirtySecondsDoNotHangOnTheTimeOfDay) {
    begin();
    add("first");
    at(10);
    add("second");
    steady += std::chrono::seconds{20};
    platform::setClock(start - std::chrono::hours{1});
    output.tick();
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("first ", "second "));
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
    store.fates = {RecordFate::unreached, RecordFate::unreached};
    add("a");
    add("b");
    runJobs();
    EXPECT_THAT(unsentFiles(), ElementsAre("unsent-00000001.txt", "unsent-00000002.txt"));

    // The store is still out of reach at the first attempt to send again, which holds the later batch back.
    store.fates = {RecordFate::unreached};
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

// Five records kept while the store was away; back, it keeps failing the first alone. The others go at the first
// attempt, and the first is tried again after pauses of 1, 2, 4, 8 and 16 seconds, said once in the log.
TEST_F(RecordOutputTest, ARecordThatKeepsFailingWaitsEverLongerAndHoldsBackNoOther) {
    resendDelay = std::chrono::seconds{1};
    begin(0);
    store.fates.assign(5, RecordFate::unreached);
    for (const char* card : {"a", "b", "c", "d", "e"})
        add(card);
    runJobs();
    EXPECT_EQ(unsentFiles().size(), 5U);
    store.batches.clear();

    store.failing = {"a"};
    std::vector<int> triedAt;
    for (int second = 1; second <= 40; ++second) {
        at(second);
        const std::size_t before = store.batches.size();
        output.tick();
        runJobs();
        if (std::find(store.batches.begin() + static_cast<std::ptrdiff_t>(before), store.batches.end(), "a ") !=
            store.batches.end())
            triedAt.push_back(second);
    }
    EXPECT_THAT(triedAt, ElementsAre(1, 2, 4, 8, 16, 32));
    EXPECT_THAT(std::vector(store.batches.begin(), store.batches.begin() + 5),
                ElementsAre("a ", "b ", "c ", "d ", "e "));
    EXPECT_THAT(unsentFiles(), ElementsAre("unsent-00000001.txt"));
    EXPECT_EQ(test::countOf("仍未能保存", log()), 1);
    EXPECT_THAT(log(), HasSubstr("错误：待重发记录文件.\\data\\unsent\\unsent-00000001.txt中的1条记录仍未能保存，"
                                 "先重发其后的记录，此文件的重发间隔逐次加倍，最长5分钟\r\n"));

    store.failing.clear();
    at(64);
    output.tick();
    runJobs();
    EXPECT_THAT(unsentFiles(), ElementsAre());
    EXPECT_THAT(log(), HasSubstr("已重发.\\data\\unsent\\unsent-00000001.txt中的1条记录"));
}

TEST(RecordOutputPauses, DoubleFromTheFirstUpToFiveMinutes) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    const std::vector<std::tuple<int, milliseconds, milliseconds>> cases{
        {1, seconds{3}, seconds{3}},     {2, seconds{3}, seconds{6}},           {3, seconds{3}, seconds{12}},
        {7, seconds{3}, seconds{192}},   {8, seconds{3}, seconds{300}},         {1000, seconds{3}, seconds{300}},
        {1, seconds{400}, seconds{300}}, {5, milliseconds{0}, milliseconds{0}},
    };
    for (const auto& [failures, first, pause] : cases)
        EXPECT_EQ(pauseAfter(failures, first), pause) << failures << " after " << first.count();
}

// Ticks look at the folder only while it may hold something; a batch kept later is still sent again.
TEST_F(RecordOutputTest, ABatchKeptAfterTheFolderWasFoundEmptyIsSentAgain) {
    begin(0);
    output.tick();
    runJobs();
    EXPECT_FALSE(unsent->mayHoldFiles());
    store.fates = {RecordFate::retry};
    add("a");
    runJobs();
    output.tick();
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("a ", "a "));
    EXPECT_THAT(unsentFiles(), ElementsAre());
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
    const RecordBatch refused = decodeRecordLines(site.read("data/unsent/refused.txt"));
    ASSERT_EQ(refused.size(), 1U);
    EXPECT_EQ(refused.front().cardNo, "bad");
    EXPECT_THAT(log(), HasSubstr("1条记录被拒绝保存，已存入.\\data\\unsent\\refused.txt"));
}

// Here a folder stands in the place of the refused file.
TEST_F(RecordOutputTest, ARefusedRecordThatItsFileCannotTakeStaysWithTheUnsentOnes) {
    std::filesystem::create_directories("data/unsent/refused.txt");
    begin(2);
    add("first");
    runJobs();
    add("a");
    add("bad");
    add("c");
    store.fates = {RecordFate::stored, RecordFate::refused, RecordFate::retry};
    runJobs();
    const auto kept = decodeRecords(site.read("data/unsent/unsent-00000001.txt"));
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 2U);
    EXPECT_EQ((*kept)[0].cardNo, "bad");
    EXPECT_EQ((*kept)[1].cardNo, "c");
    EXPECT_THAT(log(), HasSubstr("1条记录被拒绝保存，也未能存入"));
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

// A file that cannot be read now (here a folder in its place) may be read later: it is left as it is.
TEST_F(RecordOutputTest, AFileThatCannotBeReadWaitsAndHoldsUpNoOther) {
    std::filesystem::create_directories("data/unsent/unsent-00000003.txt");
    PassRecord later;
    later.cardNo = "later";
    site.write("data/unsent/unsent-00000004.txt", encodeRecords({later}));
    begin();
    output.tick();
    runJobs();
    EXPECT_THAT(store.batches, ElementsAre("later "));
    EXPECT_THAT(unsentFiles(), ElementsAre("unsent-00000003.txt"));

    output.tick(); // tried again, but said once
    runJobs();
    const std::string said = log();
    const std::string line = "unsent-00000003.txt无法读取，稍后再试";
    ASSERT_THAT(said, HasSubstr(line));
    EXPECT_EQ(said.find(line), said.rfind(line));
}

// The store stays unaware of the failure; records that it has stored are not sent again while the file that
// holds them cannot be changed.
TEST_F(RecordOutputTest, StoredRecordsAreNotSentAgainWhileTheirFileCannotBeRewritten) {
    const std::vector<std::pair<std::deque<RecordFate>, std::vector<std::string>>> cases{
        {{RecordFate::stored, RecordFate::stored}, {"a b "}},
        {{RecordFate::stored, RecordFate::retry}, {"a b ", "b "}},
    };
    for (const auto& [fates, sent] : cases) {
        PassRecord a;
        a.cardNo = "a";
        PassRecord b;
        b.cardNo = "b";
        site.write("data/unsent/unsent-00000001.txt", encodeRecords({a, b}));
        store.batches.clear();
        begin();
        {
            const FrozenFile frozen{"data/unsent/unsent-00000001.txt"};
            if (!frozen.frozen())
                GTEST_SKIP() << "files cannot be made immutable here";
            store.fates = fates;
            for (int tick = 0; tick < 3; ++tick) {
                output.tick();
                runJobs();
            }
            EXPECT_THAT(store.batches, ElementsAre("a b "));
        }
        for (int tick = 0; tick < 2; ++tick) {
            output.tick();
            runJobs();
        }
        EXPECT_EQ(store.batches, sent);
        EXPECT_THAT(unsentFiles(), ElementsAre());
    }
    EXPECT_EQ(test::countOf("unsent-00000001.txt未能更新", log()), 2);
}

TEST_F(RecordOutputTest, AStoreThatThrowsFailsItsBatchAndSendingAgainGoesOn) {
    begin(0);
    store.throws = 2;
    add("a");
    runJobs();
    EXPECT_THAT(unsentFiles(), ElementsAre("unsent-00000001.txt"));
    for (int tick = 0; tick < 2; ++tick) {
        output.tick();
        runJobs();
    }
    EXPECT_THAT(store.batches, ElementsAre("a ", "a ", "a "));
    EXPECT_THAT(unsentFiles(), ElementsAre());
    EXPECT_EQ(test::countOf("错误：存储1条记录时发生异常", log()), 2);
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

TEST_F(RecordOutputTest, ABatchIsOnItsWayToTheStoreUntilItsJobIsGoneRunOrNotOrItIsKept) {
    begin(0);
    const auto counts = [&] {
        const RecordOutput::StoreCounts now = output.storeCounts();
        return std::to_string(now.started) + " started, " + std::to_string(now.ended) + " ended";
    };
    add("a");
    add("b");
    EXPECT_EQ(counts(), "2 started, 0 ended");
    {
        const RecordOutput::Job first = std::move(jobs.front());
        jobs.erase(jobs.begin());
        first();
        EXPECT_EQ(counts(), "2 started, 0 ended"); // until the job goes
    }
    EXPECT_EQ(counts(), "2 started, 1 ended");
    jobs.clear(); // as a pool may drop what it has not run
    EXPECT_EQ(counts(), "2 started, 2 ended");
    refusesJobs = true;
    add("c");
    EXPECT_THAT(unsentFiles(), ElementsAre("unsent-00000001.txt"));
    EXPECT_EQ(counts(), "3 started, 3 ended");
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

// What is there stays byte for byte, whatever it is; each batch is added after it.
TEST(UnsentRecords, RefusedRecordsAreAddedAfterWhatTheFileHolds) {
    PassRecord earlier;
    earlier.cardNo = "earlier";
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"", {"x", "y"}},
        {"not a record file\n\x01\x02", {"x", "y"}},
        {encodeRecords({earlier}), {"earlier", "x", "y"}},
    };
    for (const auto& [before, cards] : cases) {
        const test::TestSite site;
        if (!before.empty())
            site.write("unsent/refused.txt", before);
        UnsentFolder folder{".\\unsent"};
        PassRecord x;
        x.cardNo = "x";
        PassRecord y;
        y.cardNo = "y";
        ASSERT_TRUE(folder.refuse({x}));
        ASSERT_TRUE(folder.refuse({y}));
        const std::string after = site.read("unsent/refused.txt");
        EXPECT_TRUE(after.starts_with(before)) << before;
        std::vector<std::string> found;
        for (const PassRecord& record : decodeRecordLines(after))
            found.push_back(record.cardNo);
        EXPECT_EQ(found, cards) << before;
    }
}

TEST(UnsentRecords, ANewFileTakesANumberThatNoBadFileHas) {
    const test::TestSite site;
    site.write("unsent/unsent-00000004.txt.bad", "x");
    UnsentFolder folder{".\\unsent"};
    ASSERT_TRUE(folder.keep(RecordBatch(1)));
    EXPECT_THAT(folder.files(), ElementsAre(".\\unsent\\unsent-00000005.txt"));
    EXPECT_EQ(site.read("unsent/unsent-00000004.txt.bad"), "x");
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

// Application 3 whose database is 2: the connection is that of the pool of [db2], the statement that of [db3].
TEST(RecordStores, TheConnectionIsThatOfTheApplicationsDatabaseAndTheStatementItsOwn) {
    const test::TestSite site;
    appId = 3;
    appDb = 2;
    const std::vector<std::pair<std::string, bool>> cases{
        {"[db2]\ndbstr=x\n[db3]\nsqlstr=insert\n", true},
        {"[db2]\ndbstr-crypt=0A0B\n[db]\nsqlstr=insert\n", true},
        {"[db3]\ndbstr=x\nsqlstr=insert\n", false},
        {"[db2]\ndbstr=x\nsqlstr=insert\n", false},
        {"[db]\ndbstr=x\n[db2]\ndbstr=\n[db3]\nsqlstr=insert\n", true},
        {"[db2]\ndbstr=x\n[db3]\nsqlstr=\n[db]\nsqlstr=insert\n", true},
    };
    for (const auto& [settings, hasDb] : cases) {
        site.write("config.ini", settings);
        EXPECT_EQ(isStoreConfigured(1), hasDb) << settings;
    }
    appId = 0;
    appDb = 0;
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
