#include "platform/DbConnection.h"
#include "platform/DbStatement.h"
#include "platform/FileDescriptor.h"
#include "platform/Text.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Frames.h"
#include "tests/support/HttpServer.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/Peer.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <atomic>
#include <csignal>
#include <future>
#include <map>
#include <random>
#include <regex>
#include <set>

#include <arpa/inet.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>

// The faults that a site meets, against the real program: a database that goes away, a kill, folders that cannot
// be written, an online server that never answers, and a stop under load.
namespace {

using namespace std::chrono_literals;
using platform::formatText;
using test::ChildProcess;
using test::Frame;
using test::utf8;
using testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// A controller's UDP socket towards the service on loopback, which waits for answers only as long as it is told.
class Controller {
public:
    explicit Controller(std::uint16_t servicePort, const std::string& ownIp = "127.0.0.1")
        : socket{test::connectedSocket(test::Peer::udp, ownIp, servicePort)} {}

    void send(const Frame& frame) const { ::send(socket.get(), frame.data(), frame.size(), 0); }

    // The next datagram whose command byte is `command` (the greeting and other frames pass by), or nothing.
    std::optional<Frame> await(std::uint8_t command, std::chrono::milliseconds wait = test::patience) const {
        const auto deadline = Clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd ready{socket.get(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            Frame frame(2048);
            const ssize_t size = ::recv(socket.get(), frame.data(), frame.size(), 0);
            frame.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
            if (frame.size() > 28 && frame[28] == command)
                return frame;
            if (command == 0xC9 && frame == Frame{0xC9})
                return frame;
        }
    }

    // Whether the service still answers a link check.
    bool isServed() const {
        send({0xC9});
        return await(0xC9).has_value();
    }

private:
    platform::FileDescriptor socket;
};

// A UDP socket of loopback that hears anyone, such as a controller's port 65534 for text commands.
class Listener {
public:
    Listener(const std::string& ip, std::uint16_t port) : socket{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)} {
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_port = htons(port);
        ::inet_pton(AF_INET, ip.c_str(), &own.sin_addr);
        if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0)
            throw std::system_error{errno, std::generic_category(), "listener socket"};
    }

    std::optional<Frame> next(std::chrono::milliseconds wait) const {
        pollfd ready{socket.get(), POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0)
            return std::nullopt;
        Frame frame(2048);
        const ssize_t size = ::recv(socket.get(), frame.data(), frame.size(), 0);
        frame.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        return frame;
    }

private:
    platform::FileDescriptor socket;
};

std::uint32_t littleEndianWord(const Frame& frame, std::size_t at) {
    return std::uint32_t{frame[at]} | (std::uint32_t{frame[at + 1]} << 8U) | (std::uint32_t{frame[at + 2]} << 16U) |
           (std::uint32_t{frame[at + 3]} << 24U);
}

// A report whose record flag, bytes 4 to 7, is `flag`.
Frame flagged(std::uint8_t kind, std::string_view payload, std::uint32_t flag) {
    Frame frame = test::report(kind, payload);
    for (std::size_t at = 0; at < 4; ++at)
        frame[4 + at] = static_cast<std::uint8_t>(flag >> (8 * at));
    return frame;
}

// A card record that asks to be stored, confirmed by its flag.
Frame cardRecord(const std::string& card, std::uint32_t flag) {
    return flagged(2, card + "|x|DEV|0|2024-03-09 07:00:00|1|1|1|||||||1|0", flag);
}

// Reports the cards one after another, each once, as a controller does that waits for each confirmation; gives
// those that were confirmed.
std::vector<std::string> reportAll(const Controller& controller, const std::vector<std::string>& cards) {
    std::vector<std::string> confirmed;
    for (const std::string& card : cards) {
        const auto flag = static_cast<std::uint32_t>(std::stoul(card));
        controller.send(cardRecord(card, flag));
        const auto answer = controller.await(0x44);
        if (!answer || answer->size() != 37 || littleEndianWord(*answer, 32) != flag) {
            ADD_FAILURE() << "no confirmation of " << card;
            continue;
        }
        confirmed.push_back(card);
    }
    return confirmed;
}

// The cards `from` to `from + count - 1` of each controller in turn, reported by all of them at once.
std::vector<std::string> reportAtOnce(const std::vector<std::unique_ptr<Controller>>& controllers, int from,
                                      int count) {
    std::vector<std::future<std::vector<std::string>>> runs;
    for (std::size_t index = 0; index < controllers.size(); ++index) {
        std::vector<std::string> cards;
        for (int number = from; number < from + count; ++number)
            cards.push_back(std::to_string((index + 1) * 100'000 + static_cast<std::size_t>(number)));
        runs.push_back(std::async(std::launch::async, reportAll, std::cref(*controllers[index]), cards));
    }
    std::vector<std::string> confirmed;
    for (auto& run : runs) {
        const auto cards = run.get();
        confirmed.insert(confirmed.end(), cards.begin(), cards.end());
    }
    return confirmed;
}

// The lines of a text file of the program, which must each end in CR LF; the last one must be whole too.
std::vector<std::string> wholeLines(const std::string& content, const std::string& name) {
    std::vector<std::string> lines;
    const auto parts = platform::split(content, "\n");
    EXPECT_EQ(parts.back(), "") << name << " ends inside a line";
    for (std::size_t index = 0; index + 1 < parts.size(); ++index) {
        const std::string_view line = parts[index];
        EXPECT_TRUE(line.ends_with('\r')) << name << ": " << line;
        lines.emplace_back(line.substr(0, line.ends_with('\r') ? line.size() - 1 : line.size()));
    }
    return lines;
}

class Faults : public testing::Test {
protected:
    Faults() { site.write("config/static.ini", "[q7]\nenable-sync-msg-handler=1\n"); }

    std::vector<std::string> serveCommand() const {
        return {test::buildFolder() / "bin/q7host", "--dir", site.path(), "serve"};
    }

    // `q7host serve` in the site, once it has said that it started.
    void serve() {
        server.emplace(serveCommand(), ChildProcess::Options{"/", std::nullopt});
        awaitStart();
    }

    void awaitStart() const {
        ASSERT_TRUE(test::eventually([&] { return test::countOf(utf8(u8"服务启动完成"), server->outputSoFar()) >= 1; }))
            << server->outputSoFar();
    }

    void kill() {
        server->signal(SIGKILL);
        EXPECT_EQ(server->wait().status, -SIGKILL);
        server.reset();
    }

    // Gives how long it took.
    std::chrono::milliseconds stop(std::chrono::seconds limit = test::patience) {
        const auto signalled = Clock::now();
        server->signal(SIGTERM);
        const auto run = server->wait(limit);
        const auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled);
        EXPECT_EQ(run.status, 0) << run.errors;
        server.reset();
        return taken;
    }

    int logCount(std::string_view text) const { return test::countOf(text, site.runLog()); }

    const test::TestSite site;
    const test::ReservedPort port;
    std::optional<ChildProcess> server;
};

// A record database that a test can take away from the service, by a transaction that holds what the inserts need.
class RecordDatabase {
public:
    explicit RecordDatabase(test::DatabaseKind kind) : database{kind} {
        std::string columns;
        for (const char* column :
             {"pass_time", "name",       "sex",      "nation",       "birthday",    "address",   "card_no",
              "issuer",    "valid_from", "valid_to", "info",         "verdict",     "open_kind", "result_code",
              "direction", "reader",     "door",     "list_field15", "list_field9", "remark"})
            columns += std::string{column} + " varchar(128), ";
        database.run("CREATE TABLE pass_record (" + columns + "photo " + database.binaryType() + ")");
    }

    // The [db] lines of config.ini for it.
    std::string settings() const {
        std::string values;
        for (int index = 1; index <= 20; ++index)
            values += formatText(":v%d<char[128]>, ", index);
        return "[common]\nsave-type=1\nsave-asyn-rec=1\n[db]\ndbstr=" + database.connectString() +
               "\nsqlstr=INSERT INTO pass_record VALUES (" + values +
               ":photo<raw_long>)\nbuffer-size=4\nstatement-timeout=1\nlogin-timeout=2\npool-size=2\n";
    }

    void takeAway() {
        holder.emplace(database.connectString(), platform::odbc::Connection::Options{5s, 30s, false});
        holder->run(database.kind() == test::DatabaseKind::sqlite ? "CREATE TABLE held (x int)"
                                                                  : "LOCK TABLE pass_record IN ACCESS EXCLUSIVE MODE");
    }

    void giveBack() {
        holder->rollback();
        holder.reset();
    }

    // How often each card is stored.
    std::map<std::string, int> storedCards() const {
        std::map<std::string, int> cards;
        const std::string list = database.query(database.kind() == test::DatabaseKind::sqlite
                                                    ? "SELECT group_concat(card_no, ',') FROM pass_record"
                                                    : "SELECT string_agg(card_no, ',') FROM pass_record");
        if (list == "NULL")
            return cards;
        for (const std::string_view card : platform::split(list, ","))
            ++cards[std::string{card}];
        return cards;
    }

private:
    test::TestDatabase database;
    std::optional<platform::odbc::Connection> holder;
};

std::map<std::string, int> onceEach(const std::vector<std::string>& cards) {
    std::map<std::string, int> counts;
    for (const std::string& card : cards)
        counts[card] = 1;
    return counts;
}

// The unsent files that wait in data/unsent/.
int unsentFileCount() {
    int count = 0;
    if (std::filesystem::exists("data/unsent")) {
        for (const auto& entry : std::filesystem::directory_iterator{"data/unsent"})
            count += entry.path().filename().string().starts_with("unsent-") ? 1 : 0;
    }
    return count;
}

class DatabaseFaults : public Faults, public testing::WithParamInterface<test::DatabaseKind> {
protected:
    void SetUp() override {
        if (const std::string reason = test::TestDatabase::missing(GetParam()); !reason.empty())
            GTEST_SKIP() << reason;
        database.emplace(GetParam());
        site.write("config.ini",
                   port.serviceSettings() + "thread-cnt=2\n" + database->settings() + "[tts]\nenabled=0\n");
        for (int index = 0; index < 3; ++index)
            controllers.push_back(std::make_unique<Controller>(port.number()));
    }

    std::optional<RecordDatabase> database;
    std::vector<std::unique_ptr<Controller>> controllers;
};

TEST_P(DatabaseFaults, RecordsConfirmedWhileTheDatabaseIsAwayAreStoredOnceItIsBackAndNoneTwice) {
    serve();
    std::vector<std::string> confirmed = reportAtOnce(controllers, 1, 8);

    database->takeAway();
    const auto during = reportAtOnce(controllers, 100, 12);
    confirmed.insert(confirmed.end(), during.begin(), during.end());
    ASSERT_TRUE(test::eventually([&] { return logCount("稍后重发") >= 1; })) << "a batch is kept to be sent again";
    EXPECT_GE(unsentFileCount(), 1);

    database->giveBack();
    const auto after = reportAtOnce(controllers, 200, 8);
    confirmed.insert(confirmed.end(), after.begin(), after.end());
    EXPECT_TRUE(test::eventually([&] { return unsentFileCount() == 0; })) << "sent again within seconds";
    EXPECT_TRUE(controllers.front()->isServed());

    EXPECT_LT(stop(), 5s);
    EXPECT_EQ(database->storedCards(), onceEach(confirmed));
    EXPECT_FALSE(std::filesystem::exists("data/unsent/refused.txt")) << site.read("data/unsent/refused.txt");
    EXPECT_EQ(logCount("已丢失"), 0);
}

TEST_P(DatabaseFaults, AStopUnderLoadKeepsWhatTheDatabaseCouldNotTakeAndARestartStoresIt) {
    serve();
    std::vector<std::string> confirmed = reportAtOnce(controllers, 1, 4);
    database->takeAway();
    // The controllers go on reporting while the service stops; what it confirmed before its end counts.
    std::vector<std::future<std::vector<std::string>>> runs;
    for (std::size_t index = 0; index < controllers.size(); ++index) {
        runs.push_back(std::async(std::launch::async, [&, index] {
            std::vector<std::string> kept;
            for (int number = 100; number < 400; ++number) {
                const std::string card = std::to_string((index + 1) * 100'000 + static_cast<std::size_t>(number));
                controllers[index]->send(cardRecord(card, static_cast<std::uint32_t>(std::stoul(card))));
                const auto answer = controllers[index]->await(0x44, 2s);
                if (!answer)
                    break;
                if (littleEndianWord(*answer, 32) == static_cast<std::uint32_t>(std::stoul(card)))
                    kept.push_back(card);
            }
            return kept;
        }));
    }
    ASSERT_TRUE(test::eventually([&] { return logCount("结束处理消息") >= 40; }));
    EXPECT_LT(stop(), 10s);
    for (auto& run : runs) {
        const auto cards = run.get();
        confirmed.insert(confirmed.end(), cards.begin(), cards.end());
    }
    EXPECT_GT(confirmed.size(), 12U);

    std::string kept;
    for (const auto& entry : std::filesystem::directory_iterator{"data/unsent"})
        kept += site.read(entry.path());
    database->giveBack();
    const auto stored = database->storedCards();
    for (const std::string& card : confirmed) {
        EXPECT_TRUE(stored.contains(card) || kept.find("\t" + card + "\t") != std::string::npos)
            << card << " is neither stored nor kept";
    }

    serve();
    EXPECT_TRUE(test::eventually([&] { return unsentFileCount() == 0; }));
    EXPECT_LT(stop(), 5s);
    EXPECT_EQ(database->storedCards(), onceEach(confirmed));
}

INSTANTIATE_TEST_SUITE_P(Databases, DatabaseFaults,
                         testing::Values(test::DatabaseKind::sqlite, test::DatabaseKind::postgres),
                         test::DatabaseName{});

// Five records kept one a file while the record server was away; back, it answers 500 for the first alone. The
// others go at once, the first waits ever longer, and a kill and a restart lose none of them.
TEST_F(Faults, ARecordThatTheUrlKeepsFailingHoldsBackNoOtherAndAKillLosesIt) {
    test::HttpServer records;
    records.answer({200, "", {}, 0ms, test::HttpReply::Ending::closeAtOnce});
    site.write("config.ini", port.serviceSettings() + "[common]\nsave-type=2\nsave-asyn-rec=1\nsave-rec-url=" +
                                 records.url("/rec?card=%s") + "\n[db]\nbuffer-size=0\n[tts]\nenabled=0\n");
    serve();
    const Controller controller{port.number()};
    const std::vector<std::string> cards{"100001", "100002", "100003", "100004", "100005"};
    EXPECT_EQ(reportAll(controller, cards), cards);
    ASSERT_TRUE(test::eventually([&] { return unsentFileCount() == 5; }));

    const auto delivered = [&] {
        std::map<std::string, int> answered;
        for (const test::HttpRequest& request : records.requests())
            ++answered[request.target];
        return answered;
    };
    auto before = delivered();
    records.answerTo("/rec?card=100001", {500});
    records.answer({200});
    ASSERT_TRUE(test::eventually([&] { return unsentFileCount() == 1; }));
    ASSERT_TRUE(test::eventually([&] { return delivered()["/rec?card=100001"] >= before["/rec?card=100001"] + 3; }));
    for (const std::string& card : std::vector<std::string>(cards.begin() + 1, cards.end()))
        EXPECT_EQ(delivered()["/rec?card=" + card], before["/rec?card=" + card] + 1) << card;
    EXPECT_EQ(logCount("仍未能保存"), 1);
    EXPECT_TRUE(std::filesystem::exists("data/unsent/unsent-00000001.txt"));

    kill();
    records.answerTo("/rec?card=100001", {200});
    serve();
    EXPECT_TRUE(test::eventually([&] { return unsentFileCount() == 0; }));
    EXPECT_LT(stop(), 5s);
    EXPECT_EQ(logCount("已丢失"), 0);
}

// The cards of the record reports that data/host.db holds, read by a connection of its own; a failure to read counts
// as a failure of the test.
std::multiset<std::string> keptReports() {
    std::multiset<std::string> cards;
    try {
        const std::string file = std::filesystem::absolute("data/host.db");
        platform::odbc::Connection reader{"Driver=SQLite3;Database=" + file + ";", {}};
        platform::odbc::Statement query{reader, "SELECT CAST(substr(report, 9) AS TEXT) FROM record_report"};
        query.execute();
        while (query.fetch()) {
            const std::string payload = query.text(0).value_or("");
            cards.insert(payload.substr(0, payload.find('|')));
        }
    } catch (const platform::odbc::DatabaseError& error) {
        ADD_FAILURE() << "data/host.db cannot be read: " << error.message();
    }
    return cards;
}

TEST_F(Faults, AKillUnderStoredRecordReportsLosesNoConfirmedRecord) {
    site.write("config.ini", port.serviceSettings() + "thread-cnt=4\n[common]\nsave-type=0\n[tts]\nenabled=0\n");
    serve();
    std::vector<std::unique_ptr<Controller>> controllers;
    for (int index = 0; index < 16; ++index)
        controllers.push_back(std::make_unique<Controller>(port.number()));

    // Each controller reports until the service is gone, each record once the last one is confirmed.
    std::atomic<int> confirmedSoFar{0};
    std::vector<std::future<std::vector<std::string>>> runs;
    for (std::size_t index = 0; index < controllers.size(); ++index) {
        runs.push_back(std::async(std::launch::async, [&, index] {
            std::vector<std::string> confirmed;
            for (std::size_t number = 0;; ++number) {
                const std::string card = std::to_string((index + 1) * 100'000 + number);
                const auto flag = static_cast<std::uint32_t>(std::stoul(card));
                controllers[index]->send(cardRecord(card, flag));
                const auto answer = controllers[index]->await(0x44, 2s);
                if (!answer)
                    return confirmed;
                EXPECT_EQ(littleEndianWord(*answer, 32), flag);
                confirmed.push_back(card);
                ++confirmedSoFar;
            }
        }));
    }

    // Beside the load, the file can be read, and a command of the same folder uses it. Nothing ends the test before
    // the kill, which ends the controllers' runs.
    EXPECT_TRUE(test::eventually([&] { return confirmedSoFar >= 200; }));
    EXPECT_GE(keptReports().size(), 200U);
    ChildProcess command{{test::buildFolder() / "bin/q7host", "--dir", site.path(), "replay-rights"}, {"/", {}}};
    const auto replayed = command.wait();
    EXPECT_EQ(replayed.status, 0) << replayed.errors;
    EXPECT_EQ(replayed.output, "replayed=0\nkept=0\n");
    const int beforeKill = confirmedSoFar + 200;
    EXPECT_TRUE(test::eventually([&] { return confirmedSoFar >= beforeKill; }));
    kill();

    std::vector<std::string> confirmed;
    for (auto& run : runs) {
        const auto cards = run.get();
        confirmed.insert(confirmed.end(), cards.begin(), cards.end());
    }
    const std::multiset<std::string> kept = keptReports();
    for (const std::string& card : confirmed)
        EXPECT_TRUE(kept.contains(card)) << card << " was confirmed and is lost";
    EXPECT_GE(confirmed.size(), 400U);
}

// GBK, as the files hold it.
std::string rightLine(int card) {
    return "【序号=1;卡号=" + std::to_string(card) +
           ";生效时间=2024-01-01 00:00:00;失效时间=2025-12-31 23:59:59;时段=1;读头=3;次数余额=0;位置=未知;类型=0;"
           "反潜回=0;包裹=0;欠费=0;用户标志1=0;用户标志2=0;用户标志3=0;】";
}

// The cards of a 0x56 answer.
std::set<int> cardsIn(const Frame& answer) {
    std::set<int> cards;
    for (std::size_t at = 36 + 20; at + 32 <= answer.size() - 1; at += 32)
        cards.insert(answer[at + 8] + 256 * answer[at + 9]);
    return cards;
}

class RightSyncFaults : public Faults {
protected:
    RightSyncFaults() {
        site.write("config.ini", port.serviceSettings() + "[common]\nsave-type=0\n[tts]\nenabled=0\n");
        // Fewer than the 30 of a full batch, whose result the service takes only some seconds after its reply.
        queue(1, 20);
    }

    // Appends the lines of the cards `first` to `last` to the pending file, while no service runs.
    void queue(int first, int last) {
        std::string lines = site.read(pending);
        for (int card = first; card <= last; ++card) {
            lines += rightLine(card) + "\r\n";
            undone.insert(card);
        }
        site.write(pending, lines);
    }

    // The cards that the files hold now, after checking that each line is whole and a queued card's.
    std::set<int> cardsInFiles() const {
        std::set<int> cards;
        for (const auto& file : {pending, processing}) {
            for (const std::string& line : wholeLines(site.read(file), file)) {
                const std::regex card{"【序号=1;卡号=([0-9]+);.*"};
                std::smatch parts;
                if (!std::regex_match(line, parts, card) || line != rightLine(std::stoi(parts[1]))) {
                    ADD_FAILURE() << "not a whole line in " << file << ": " << line;
                    continue;
                }
                EXPECT_TRUE(cards.insert(std::stoi(parts[1])).second) << "twice: " << line;
            }
        }
        return cards;
    }

    // One request and its result. False when nothing more was handed out.
    bool syncOnce(const Controller& controller) {
        controller.send(flagged(8, "S1|1|2", ++flag));
        const auto rights = controller.await(0x56, 2s);
        if (!rights)
            return false;
        controller.send(flagged(9, "S1|1|2|0", ++flag));
        const auto result = controller.await(0x58);
        if (!result || (*result)[36] != 0) {
            ADD_FAILURE() << "the stored batch is not confirmed";
            return false;
        }
        for (const int card : cardsIn(*rights)) {
            EXPECT_TRUE(undone.contains(card) || done.contains(card)) << card;
            undone.erase(card);
            done.insert(card);
        }
        return true;
    }

    const std::string pending = utf8(u8"权限同步/S1-待处理.txt");
    const std::string processing = utf8(u8"权限同步/S1-处理中.txt");
    std::set<int> undone; // queued and not yet confirmed as stored
    std::set<int> done;
    std::uint32_t flag = 0;
};

TEST_F(RightSyncFaults, AKillAtAnyStepLeavesWholeFilesThatStillHoldEveryRightNotYetStored) {
    std::mt19937 random{907};
    for (int round = 0; round < 4; ++round) {
        serve();
        const Controller controller{port.number()};
        for (int batches = std::uniform_int_distribution{0, 2}(random); batches > 0; --batches)
            ASSERT_TRUE(syncOnce(controller)) << "round " << round;

        // The step that the kill interrupts: a request, a result, or the answer to a result.
        std::set<int> inFlight;
        const int step = std::uniform_int_distribution{0, 2}(random);
        controller.send(flagged(8, "S1|1|2", ++flag));
        if (step > 0) {
            const auto rights = controller.await(0x56, 2s);
            ASSERT_TRUE(rights);
            inFlight = cardsIn(*rights);
            if (step == 2)
                controller.send(flagged(9, "S1|1|2|0", ++flag));
        }
        kill();

        const std::set<int> kept = cardsInFiles();
        for (const int card : undone) {
            if (step != 2 || !inFlight.contains(card)) {
                EXPECT_TRUE(kept.contains(card)) << card << " is lost in round " << round;
            } else if (!kept.contains(card)) { // the service took the result before its end
                done.insert(card);
            }
        }
        for (const int card : kept)
            EXPECT_FALSE(done.contains(card)) << card << " comes again in round " << round;
        std::erase_if(undone, [&](int card) { return done.contains(card); });
        queue(101 + round * 5, 105 + round * 5);
    }

    serve();
    const Controller controller{port.number()};
    for (int batch = 0; batch < 20 && syncOnce(controller); ++batch) {
    }
    EXPECT_THAT(undone, testing::IsEmpty());
    EXPECT_THAT(cardsInFiles(), testing::IsEmpty());
    stop();
    for (const auto& entry : std::filesystem::directory_iterator{utf8(u8"权限同步/log")})
        wholeLines(site.read(entry.path()), entry.path().filename());
}

// config.ini's lines without those that the service writes there (two counters, and the global ids that checked
// in), with line feeds alone.
std::string withoutCounters(const std::string& content) {
    std::string kept;
    const std::string lines = platform::replaceAll(content, "\r\n", "\n");
    for (const std::string_view line : platform::split(lines, "\n")) {
        if (!line.starts_with("allocId=") && !line.starts_with("package-sequence=") && line != "[app2]" &&
            !line.starts_with("globalIds="))
            kept.append(line).append("\n");
    }
    return kept;
}

TEST_F(Faults, AKillWhileConfigIniIsWrittenLeavesItWholeAndGivesNoBoardNumberTwice) {
    // Settings before the counters' sections and a long tail behind them, so that the file spans many pages.
    std::string settings = port.serviceSettings() +
                           "[common]\nenable-allocId=1\nallocId=10000\n"
                           "allocId-resp-cmd=setId=%d\nsave-type=0\n[tts]\nenabled=0\n[notes]\n";
    for (int line = 0; line < 3000; ++line)
        settings += formatText("note%04d=%s\n", line, std::string(40, static_cast<char>('a' + line % 26)).c_str());
    site.write("config.ini", settings);
    const Listener admin{port.ownLoopbackIp(), 65534};
    const auto numberOf = [](const Frame& command) {
        const std::string text{command.begin() + 40, std::find(command.begin() + 40, command.end(), 0)};
        return text.starts_with("setId=") ? std::stoi(text.substr(6)) : -1;
    };

    std::mt19937 random{3301};
    int lastGiven = 10000;
    for (int round = 0; round < 4; ++round) {
        serve();
        const Controller controller{port.number(), port.ownLoopbackIp()};
        for (int asked = std::uniform_int_distribution{5, 40}(random); asked > 0; --asked) {
            controller.send(test::report(5, "rawId=1"));
            controller.send(test::report(4, "1|||||G1"));
            const auto command = admin.next(test::patience);
            ASSERT_TRUE(command);
            // After a kill the service may have noted a number that it did not send, but never one less.
            EXPECT_GT(numberOf(*command), lastGiven) << "round " << round;
            lastGiven = numberOf(*command);
        }
        for (int more = 0; more < 5; ++more)
            controller.send(test::report(5, "rawId=1"));
        kill();
        while (const auto late = admin.next(200ms)) // given out before the end
            lastGiven = std::max(lastGiven, numberOf(*late));

        const std::string content = site.read("config.ini");
        EXPECT_TRUE(withoutCounters(content) == withoutCounters(settings)) << "round " << round << ":\n" << content;
        const std::regex counter{"\nallocId=([0-9]+)\r?\n"};
        std::smatch parts;
        ASSERT_TRUE(std::regex_search(content, parts, counter));
        EXPECT_GE(std::stoi(parts[1]), lastGiven) << "a number given out is noted";
        EXPECT_EQ(test::countOf("\nallocId=", content), 1);
        EXPECT_LE(test::countOf("\npackage-sequence=", content), 1);
    }
}

// An HTTP server on loopback that accepts every connection and never says a word.
class SilentServer {
public:
    SilentServer()
        : socket{test::listenOnLoopback(64)}, thread{[this](const std::stop_token& stop) {
              while (test::waitReadable(socket.get(), stop, Clock::now() + 1h)) {
                  const std::lock_guard guard{lock};
                  connections.emplace_back(::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
              }
          }} {}

    std::string url() const { return formatText("http://127.0.0.1:%d/check", test::portOf(socket)); }

    std::size_t accepted() {
        const std::lock_guard guard{lock};
        return connections.size();
    }

private:
    platform::FileDescriptor socket;
    std::mutex lock; // guards `connections`
    std::vector<platform::FileDescriptor> connections;
    std::jthread thread;
};

// A swipe that the controller refused, with its acknowledgement number.
Frame swipe(const std::string& card, std::uint32_t ackNo) {
    return test::text(card + "|x|DEV|5|2024-03-09 07:05:00|1|1|1||||||||" + std::to_string(ackNo));
}

TEST_F(Faults, AnOnlineServerThatNeverAnswersDelaysEachSwipeByItsTimeOutAloneAndHoldsUpNoStop) {
    SilentServer online;
    const auto configure = [&](int timeout) {
        site.write("config.ini", port.serviceSettings() +
                                     formatText("thread-cnt=6\n[common]\nserver-verify=3\nsave-type=0\nonline-url=%s\n"
                                                "online-mode=1\nonline-timeouts=%d\n[tts]\nenabled=0\n",
                                                online.url().c_str(), timeout));
    };
    std::vector<std::unique_ptr<Controller>> controllers;
    for (int index = 0; index < 6; ++index)
        controllers.push_back(std::make_unique<Controller>(port.number()));
    // Each controller swipes at once; gives how long each waited for its acknowledgement, -1 ms for none.
    const auto swipeAtOnce = [&](std::uint32_t firstAck) {
        std::vector<std::future<std::chrono::milliseconds>> waits;
        for (std::uint32_t index = 0; index < controllers.size(); ++index) {
            waits.push_back(std::async(std::launch::async, [&controllers, index, firstAck] {
                const auto sent = Clock::now();
                controllers[index]->send(swipe(formatText("77%06u", firstAck + index), firstAck + index));
                const auto ack = controllers[index]->await(0x4A);
                if (!ack || littleEndianWord(*ack, 32) != firstAck + index)
                    return std::chrono::milliseconds{-1};
                return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
            }));
        }
        return waits;
    };

    configure(1000);
    serve();
    for (auto& wait : swipeAtOnce(1)) {
        const auto waited = wait.get();
        EXPECT_GE(waited, 900ms) << "the server was asked";
        EXPECT_LT(waited, 4s) << "one after another would take six seconds";
    }
    EXPECT_EQ(online.accepted(), 6U);
    EXPECT_TRUE(controllers.front()->isServed());
    stop();

    configure(10'000);
    serve();
    auto waits = swipeAtOnce(101);
    ASSERT_TRUE(test::eventually([&] { return online.accepted() == 12U; }));
    EXPECT_LT(stop(), 3s) << "a stop cuts the wait for the server";
    for (auto& wait : waits)
        EXPECT_LT(wait.get(), 4s) << "each swipe is acknowledged before the end";
}

// Starts the program on a thread of its own that has given up overriding modes, so that they hold for the program
// even when the tests run as root. Without the right to give them up (not root), they hold already.
void startWithModesThatHold(std::optional<ChildProcess>& child, const std::vector<std::string>& words) {
    std::thread{[&] {
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
        child.emplace(words, ChildProcess::Options{"/", std::nullopt});
    }}.join();
}

TEST_F(Faults, FoldersThatCannotBeWrittenAreLoggedAndTheDoorsStillOpen) {
    site.write(utf8(u8"白名单.txt"), "CARD0001\r\n");
    site.write("config.ini", port.serviceSettings() +
                                 "[common]\nserver-verify=3\nserver-open=3\nsave-type=0\nsave-asyn-rec=1\n"
                                 "[data]\nformat=txt\ndatadir=rec\\\n[tts]\nenabled=0\n");
    const std::vector<std::filesystem::path> folders{"log", "data", "rec", "stat"};
    for (const auto& folder : folders) {
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    startWithModesThatHold(server, serveCommand());
    awaitStart();

    const Controller controller{port.number()};
    controller.send(swipe("CARD0001", 1));
    EXPECT_TRUE(controller.await(0x10)) << "the door opens";
    const auto ack = controller.await(0x4A);
    EXPECT_TRUE(ack && littleEndianWord(*ack, 32) == 1U);
    controller.send(cardRecord("123", 123));
    EXPECT_FALSE(controller.await(0x44, 1s)) << "confirmed only once the host has kept it";
    EXPECT_TRUE(controller.isServed());
    EXPECT_THAT(server->outputSoFar(), HasSubstr(utf8(u8"错误：打开运行日志文件失败，文件名=.\\log\\运行日志.txt")));

    for (const auto& folder : folders)
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_TRUE(test::eventually([&] { return controller.isServed() && !site.runLog().empty(); }))
        << "the log is opened again";
    controller.send(cardRecord("124", 124));
    EXPECT_TRUE(controller.await(0x44)) << "kept and confirmed once the folder can be written";
    controller.send(swipe("CARD0001", 2));
    EXPECT_TRUE(controller.await(0x4A));
    EXPECT_TRUE(test::eventually([&] { return logCount("条码及卡号=124") >= 1; }));
    stop();
}

} // namespace
