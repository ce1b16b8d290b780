/*
 * Runs the q7host program as separate processes: `serve` provides the area server, and further
 * runs act as a user's commands against it. A UDP peer plays the controller that asks whether a
 * card may pass. The answers and the files in the site's folder show the state that the server
 * keeps. The second test kills the server in the middle of a query and compares the files with a
 * model of what was answered.
 */
#include "host/Profile.h"
#include "platform/Text.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Peer.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <csignal>
#include <map>
#include <random>
#include <regex>
#include <set>

namespace {

using platform::formatText;
using test::ChildProcess;
using test::Frame;
using test::hex;
using test::utf8;
using testing::HasSubstr;
using testing::MatchesRegex;

// The answer's command, result, length and checksum for each result of a query.
constexpr const char* passed = "c1 00 00 00 c1";
// The last byte is the sum of the four before it, here c1 + 03 = c4.
constexpr const char* noPassesLeft = "c1 03 00 00 c4";
constexpr const char* passedBack = "c1 0b 00 00 cc";

Frame query(std::uint32_t card, int direction) {
    Frame frame = test::bytes("55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 ff ff ff ff ff ff ff ff 00 01 07 00 "
                              "c0 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // The card goes in with its lowest byte first: 12345 is 0x3039 and becomes 39 30 00 00.
    test::poke(
        frame, 40,
        formatText("%02x %02x %02x %02x", card & 0xFFU, (card >> 8U) & 0xFFU, (card >> 16U) & 0xFFU, card >> 24U));
    frame[45] = static_cast<std::uint8_t>(direction);
    return frame;
}

// The module's own driver, run by the program as a user would, against the area server of `q7host serve`.
class AreaServerProgram : public testing::Test {
protected:
    AreaServerProgram() {
        site.write("config.ini", formatText("[net]\nport=%d\nantiback-service-port=%d\n[common]\n"
                                            "enable-area-server=1\nreduce-in=1\nreduce-out=1\n[tts]\nenabled=0\n",
                                            port.number(), areaPort.number()));
        // Board 7 has the area server's own port as its address, so commands for board 7 arrive
        // there.
        site.write("config/controllers.ini",
                   formatText("[7]\naddress=127.0.0.1:%d\nright-mode=2\nreachable=1\n", areaPort.number()));
        showAreaServers(true);
    }

    // They are hidden unless the site says otherwise.
    void showAreaServers(bool isShown) const {
        // The file is written anew as a whole, so the timeout has to be repeated. The key keeps
        // this spelling. A change counts for commands started afterwards.
        site.write("config/static.ini",
                   std::string{"[card]\nmsg-timeouts=50\n"} + (isShown ? "[q7]\nserach-ignore-area-server=0\n" : ""));
    }

    void serve() {
        // Replacing the optional's value destroys the previous process first, so the rounds of the
        // kill test can call this again.
        server.emplace(std::vector<std::string>{test::buildFolder() / "bin/q7host", "--dir", site.path(), "serve"},
                       ChildProcess::Options{"/", std::nullopt});
        // Waits for the message that the start is complete; a query sent sooner could meet a port
        // that nobody serves yet.
        EXPECT_TRUE(
            test::eventually([&] { return test::countOf(utf8(u8"服务启动完成"), server->outputSoFar()) == 1; }));
    }

    // Each word as one argument.
    ChildProcess::Result run(std::vector<std::string> words) const {
        words.insert(words.begin(), {test::buildFolder() / "bin/q7host", "--dir", site.path()});
        return ChildProcess{words, {"/", std::nullopt}}.wait();
    }

    std::string via() const { return formatText("127.0.0.1:%d", areaPort.number()); }

    std::string ask(std::uint32_t card, int direction) const {
        controller.send(query(card, direction));
        const Frame answer = controller.receive();
        // A whole answer is 28 bytes of header and the 5 compared ones. Answers are matched to
        // queries by order alone, so no earlier answer may still be waiting. "no answer" equals
        // none of the expected texts.
        return answer.size() == 33 ? hex(std::span{answer}.subspan(28)) : "no answer";
    }

    // The order matters: the controller needs areaPort when it is built, and the server comes last
    // so that it is destroyed first, while its folder and ports still exist.
    const test::TestSite site;
    const test::ReservedPort port;
    const test::ReservedPort areaPort;
    const test::Peer controller = test::Peer::connect(test::Peer::udp, areaPort.number());
    std::optional<ChildProcess> server;
};

TEST_F(AreaServerProgram, TheDriverFindsConfiguresAndTimesTheAreaServerAndGivesItRights) {
    serve();

    auto result = run({"search", "--via", via()});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_THAT(result.output, HasSubstr(utf8(u8"found=1\ndevice=1\nid=65534\nname=区域服务器\n"
                                              "mac=00.ab.cc.65.ff.fe\n")));
    EXPECT_THAT(result.output, HasSubstr("\nmask=255.255.255.0\n"));
    EXPECT_THAT(result.output, testing::ContainsRegex("\nareaServer=[0-9.]+:65534\n"));
    // The server keeps running; it is the new search process that reads the changed setting and
    // leaves the area server out.
    showAreaServers(false);
    result = run({"search", "--via", via()});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "found=0\n");

    result = run({"set-ip", "00.ab.cc.65.ff.fe", "--ip", "10.1.2.3", "--mask", "255.255.0.0", "--gate", "10.1.0.1",
                  "--via", via()});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "result=confirmed\n");
    const Frame saved = test::text(site.read("data/rom.bin"));
    ASSERT_EQ(saved.size(), 192U);
    EXPECT_EQ(hex(std::span{saved}.subspan(22, 16)), "0a 01 02 03 ff ff ff ff 0a 01 02 03 0a 01 02 03");

    result = run({"get-time", "7"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_THAT(result.output,
                MatchesRegex("time=20[0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\n"));

    result = run({"put-right", "7", "12345", "--count", "1"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "result=done\n");
    EXPECT_EQ(site.read("antiback.ini"), "[pos]\r\n0000012345=0\r\n");
    EXPECT_EQ(site.read("remain.ini"), "[remain]\r\n0000012345=1\r\n");
    // This query uses up the single pass, so the next one is refused even though it goes in the
    // other direction.
    EXPECT_EQ(ask(12345, 1), passed);
    EXPECT_EQ(ask(12345, 2), noPassesLeft);

    result = run({"delete-right", "7", "12345"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(ask(12345, 1), passedBack);
    EXPECT_EQ(ask(12345, 2), passedBack);

    result = run({"--yes", "clear-rights", "7"});
    EXPECT_EQ(result.status, 0) << result.errors;
    // With all rights cleared the card has no entry left, and the direction refused before passes
    // again.
    EXPECT_EQ(ask(12345, 2), passed);
    EXPECT_THAT(site.runLog(), HasSubstr("添加权限"));

    server->signal(SIGTERM);
    EXPECT_EQ(server->wait().status, 0);
}

// Whether a state file is an ini file of one section whose lines are all whole entries, each key once.
std::map<std::string, int> wholeEntries(const std::string& content, const std::string& section) {
    // Reports problems without stopping, since a function with a result cannot use ASSERT, and so
    // one run lists all the broken lines.
    std::map<std::string, int> entries;
    // Spaces may follow the number, so a value padded to its old width still counts as whole.
    const std::regex entry{"([0-9]{10})=(-?[0-9]+) *"};
    const auto lines = platform::split(content, "\n");
    EXPECT_EQ(lines.front(), "[" + section + "]\r");
    // Splitting after a final newline gives an empty last piece; anything else there is a line
    // that was cut off.
    EXPECT_EQ(lines.back(), "");
    for (std::size_t index = 1; index + 1 < lines.size(); ++index) {
        const std::string line{lines[index]};
        std::smatch parts;
        // The end of line is checked first, so the line is not empty when its \r is left out of
        // the match.
        if (!line.ends_with('\r') || !std::regex_match(line.cbegin(), line.cend() - 1, parts, entry)) {
            ADD_FAILURE() << "not a whole entry: " << line;
            continue;
        }
        EXPECT_TRUE(entries.emplace(parts[1], std::stoi(parts[2])).second) << "twice: " << line;
    }
    return entries;
}

// The defaults are what a card without an entry reads as. A remain of 65535 is not counted down.
struct CardState {
    int position = 0;
    int remain = 65535;

    bool operator==(const CardState&) const = default;
};

TEST_F(AreaServerProgram, AKillAtAnyMomentLeavesWholeFilesWithTheLastAnsweredState) {
    // Enough other cards that the files span many sectors, some cards that have entries and some that have none.
    std::string positions = "[pos]\r\n";
    std::string remains = "[remain]\r\n";
    for (int other = 0; other < 3000; ++other) {
        positions += formatText("%010d=%d\r\n", 5'000'000 + other, other % 4);
        remains += formatText("%010d=%d\r\n", 5'000'000 + other, 100 + other);
    }
    // Taken before the tested cards are added, so it holds just the entries that must never
    // change.
    const std::map<std::string, int> otherPositions = wholeEntries(positions, "pos");
    std::map<std::uint32_t, CardState> cards;
    for (std::uint32_t card = 1; card <= 16; ++card) {
        // Cards 1 to 10 have entries and 11 to 16 have none. 1000 passes are plenty, as three
        // rounds use at most 3 * 81 = 243.
        cards[card] = card <= 10 ? CardState{0, 1000} : CardState{};
        if (card <= 10) {
            positions += formatText("%010u=0\r\n", card);
            remains += formatText("%010u=1000\r\n", card);
        }
    }
    site.write("antiback.ini", positions);
    site.write("remain.ini", remains);

    // The fixed seed repeats the same cards in the next run with the same library; the moment of
    // the kill still varies.
    std::mt19937 random{181};
    for (int round = 0; round < 3; ++round) {
        serve();
        // The model of one pass. A counted card goes from {0, 1000} to {2, 999}, then {1, 998},
        // then {2, 997}.
        const auto next = [](CardState state) {
            state.position = state.position == 2 ? 1 : 2;
            state.remain -= state.remain == 65535 ? 0 : 1;
            return state;
        };
        const int answered = std::uniform_int_distribution{20, 80}(random);
        for (int count = 0; count < answered; ++count) {
            const std::uint32_t card = 1 + random() % 16;
            // Asks for direction 2 at position 2 and for direction 1 otherwise, so the card
            // alternates and should pass.
            ASSERT_EQ(ask(card, cards[card].position == 2 ? 2 : 1), passed) << card;
            cards[card] = next(cards[card]);
        }
        const std::uint32_t inFlight = 1 + random() % 16;
        // Sent without waiting for an answer, so the kill may come before, during or after the
        // writing of this card's state.
        controller.send(query(inFlight, cards[inFlight].position == 2 ? 2 : 1));
        server->signal(SIGKILL);
        EXPECT_EQ(server->wait().status, -SIGKILL);
        // An answer to the query in flight would be taken for the answer to the next round's first query.
        controller.discardWaiting();

        std::map<std::string, int> positionsNow = wholeEntries(site.read("antiback.ini"), "pos");
        const std::map<std::string, int> remainsNow = wholeEntries(site.read("remain.ini"), "remain");
        // 3000 other cards and the ten with a count. Cards 11 to 16 must not gain an entry by
        // passing.
        EXPECT_EQ(remainsNow.size(), 3010U);
        for (auto& [card, state] : cards) {
            const std::string key = formatText("%010u", card);
            const CardState now{host::kspGetPrivateProfileInt("pos", key, 0, ".\\antiback.ini"),
                                host::kspGetPrivateProfileInt("remain", key, 65535, ".\\remain.ini")};
            const CardState after = next(state);
            // The two files change one after the other, so a kill in between leaves the new
            // position with the old count. The reverse, a lowered count with the old position, is
            // not accepted.
            const CardState turnedOnly{after.position, state.remain};
            if (card == inFlight && (now == after || now == turnedOnly))
                state = now;
            // The state is a reference, so what the card in flight turned out to have carries over
            // to the next round. For the other cards the last answered state must be there
            // exactly.
            EXPECT_EQ(now, state) << "card " << card << " in round " << round;
            // Passing may have given cards 11 to 16 a position, so they are removed as well, which
            // does nothing where the key is missing.
            positionsNow.erase(key);
        }
        EXPECT_EQ(positionsNow, otherPositions);
    }
}

} // namespace
