/*
 * Starts the q7host program as a user would and checks its exit status, its output and what
 * reaches the other side. A fake controller records the requests of single commands and plays
 * scripted answers. For `serve`, a peer acts as the device, and the host database and logs show
 * what was kept. Failures exit with 1 and wrong usage with 2, both with one line on standard
 * error.
 */
#include "platform/DbConnection.h"
#include "platform/DbStatement.h"
#include "platform/Text.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeController.h"
#include "tests/support/FakeDecoder.h"
#include "tests/support/Peer.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/SearchAnswers.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace {

using test::ChildProcess;
using test::utf8;
using testing::AllOf;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::Not;
using Controller = test::FakeController;

// The members are built before the constructor's body runs, which writes their address and port
// into the settings. The program reads these files when it starts, so a test must change them
// before it launches.
class Program : public testing::Test {
protected:
    Program() {
        // Two boards, one with a number and one with a name, lead to the same fake controller.
        // Board 8 has an address that is none, for the failure test.
        site.write("config/controllers.ini", "[7]\naddress=" + controller.address() + "\nname=东门\n" +
                                                 "[后门]\naddress=" + controller.address() + "\n[8]\naddress=gate\n");
        site.write("config.ini", port.serviceSettings());
        setTimeout(1000);
    }

    void setTimeout(int timeout) {
        // Replaces the whole file, so the door's delay is written again with each new timeout.
        site.write("config/static.ini", "[q7]\nopen-delayms=3000\n[card]\nmsg-timeouts=" + std::to_string(timeout));
    }

    // Started from elsewhere, so that only --dir leads to the site.
    ChildProcess launch(const std::string& line, std::optional<std::string> typed = std::nullopt) const {
        std::vector<std::string> words{test::buildFolder() / "bin/q7host"};
        // A line that begins with --dir brings its own folder and gets no second one.
        if (!line.starts_with("--dir"))
            words.insert(words.end(), {"--dir", site.path()});
        // Words are split at white space, so no argument can contain a space, and an empty line
        // adds no words.
        std::istringstream given{line};
        words.insert(words.end(), std::istream_iterator<std::string>{given}, {});
        return {words, {"/", std::move(typed)}};
    }

    void expectOneLineFailure(const std::string& line, int status, const std::string& reason) const {
        const auto run = launch(line).wait();
        EXPECT_EQ(run.status, status) << line;
        EXPECT_EQ(run.output, "") << line;
        // MatchesRegex covers the whole text, so a second line, or anything before "q7host: ",
        // fails.
        EXPECT_THAT(run.errors, AllOf(MatchesRegex("q7host: [^\n]*\n"), HasSubstr(reason))) << line;
    }

    const test::TestSite site;
    const test::ReservedPort port;
    Controller controller;
};

TEST_F(Program, EachCommandSendsItsFramesAndPrintsItsResult) {
    struct Case {
        std::string line;
        const char* output;
        std::vector<std::string> frames;
    };
    // A frame ends in the sum of the bytes before it, cut to one byte: 10 + 04 + 02 + 01 + 2c =
    // 43. The 01 2c is 300, the delay of 3000 ms in hundredths of a second. The sound 012 is read
    // as decimal and goes out as 0c, and a mode with milliseconds takes two frames.
    const std::vector<Case> cases{
        {"open-door 7 2", "result=confirmed\n", {"10 00 00 04 02 01 2c 00 43"}},
        {utf8(u8"open-door 后门 1 --operation 1"), "result=confirmed\n", {"10 00 00 04 01 fd ec 00 fe"}},
        {"set-mode 7 3 2", "result=sent\n", {"10 00 00 03 03 fd ea fd"}},
        {"set-mode 7 1 1 1000", "result=sent\n", {"10 00 00 03 01 fd eb fc", "10 00 00 03 01 ea 6a 68"}},
        {"play-sound 7 012", "result=sent\n", {"52 00 00 03 0c 01 00 62"}},
        {"--yes clear-records 7", "result=confirmed\n", {"40 00 00 00 40"}},
        {"--yes factory-reset 7", "result=sent\n", {"f3 00 00 04 0e 00 00 00 05"}},
    };
    for (const Case& c : cases) {
        const auto run = launch(c.line).wait();
        EXPECT_EQ(run.status, 0) << c.line;
        EXPECT_EQ(run.output, c.output) << c.line;
        EXPECT_EQ(run.errors, "") << c.line;
        // Taking the commands also empties the list, so the next case sees its own frames alone.
        EXPECT_EQ(controller.takeCommands(), c.frames) << c.line;
    }
}

TEST_F(Program, SetTimePrintsTheTimeThatItSent) {
    const auto run = launch("set-time 7").wait();
    // at() throws when no request came, where an index would read beyond the end. Bytes 32 to 37
    // hold the time as decimal digits in hex, so 0x59 prints as 59.
    const test::Frame sent = controller.takeRequests().at(0);
    EXPECT_EQ(run.output, platform::formatText("time=20%02x-%02x-%02x %02x:%02x:%02x\n", sent.at(32), sent.at(33),
                                               sent.at(34), sent.at(35), sent.at(36), sent.at(37)));
}

TEST_F(Program, GetModePrintsWhatTheControllerHolds) {
    test::Frame body = test::searchBody(test::SearchLayout::full);
    // 01 f4 is 500, in hundredths of a second, which gives the 5000 milliseconds below.
    test::poke(body, 192 + 688, "01 00 01 f4");
    controller.script({Controller::answer(1, body)});
    EXPECT_EQ(launch("get-mode 7 2").wait().output, "mode=2\nmilliseconds=5000\n");
}

TEST_F(Program, AFailureSaysWhyInOneLine) {
    expectOneLineFailure("open-door 9 1", 1, "unknown board: there is no [9] in ");
    expectOneLineFailure("open-door 8 1", 1, "needs an address");
    expectOneLineFailure("--dir /missing/site serve", 1, "cannot enter /missing/site");

    // The script is used up in order, one entry for each of the next three commands. The failures
    // above must not reach the controller, or they would consume entries.
    controller.script({Controller::errorFrame(), Controller::answer(0), Controller::silence()});
    expectOneLineFailure("open-door 7 1", 1, "refused");
    expectOneLineFailure("set-time 7", 1, "refused");
    // Shortened just before the silent case, so the command soon gives up; the answered ones keep
    // the longer wait.
    setTimeout(2);
    expectOneLineFailure("get-mode 7 1", 1,
                         utf8(u8"controller 7 (东门) at ") + controller.address() + " did not answer");
}

TEST_F(Program, WrongUsageNamesTheMistakeAndSendsNothing) {
    // Neither a number with a tail, such as 1x, nor one that would wrap, such as 257, may pass as
    // door 1.
    const std::map<std::string, std::string> cases{
        {"", "command is required"},
        {"open-dor 7 1", "open-dor"},
        {"open-door 7", "DOOR is required"},
        {"open-door 7 1x", "DOOR must be a number"},
        {"open-door 7 257", "DOOR must be a number from 1 to 255"},
        {"open-door 7 1 --operation 8", "--operation must be"},
        {"set-mode 7 4 1", "DOOR must be a number from 1 to 3"},
        {"set-mode 7 1 0", "MODE must be"},
        {"set-mode 7 1 1 500000", "MILLISECONDS must be"},
        {"set-time 7 factory-reset 7", "factory-reset"},
    };
    for (const auto& [line, reason] : cases)
        expectOneLineFailure(line, 2, reason);
    // Checked once after the loop, so it covers all the cases: a mistake has to be found before
    // anything is sent.
    EXPECT_THAT(controller.takeRequests(), IsEmpty());

    const auto help = launch("set-mode --help").wait();
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.output, HasSubstr("BOARD DOOR MODE [MILLISECONDS]"));
}

TEST_F(Program, WhatCannotBeUndoneNeedsAYes) {
    const std::map<std::string, std::string> questions{
        {"clear-records 7", utf8(u8"清除日志需要几分钟至几十分钟，确定要继续吗？ [y/N] ")},
        {"factory-reset 7", "Restore factory settings? [y/N] "},
    };
    for (const auto& [line, question] : questions) {
        // Nothing is typed here, and the error must be the only line, so the question must not
        // appear either.
        expectOneLineFailure(line, 1, "not confirmed");
        // An empty line takes the default, which is no.
        EXPECT_EQ(launch(line, "\n").wait().status, 1);
        EXPECT_THAT(controller.takeRequests(), IsEmpty());

        const auto confirmed = launch(line, "Y\n").wait();
        EXPECT_EQ(confirmed.status, 0);
        // The question goes to standard error, so standard output is left for results.
        EXPECT_THAT(confirmed.errors, HasSubstr(question));
        EXPECT_EQ(controller.takeRequests().size(), 1U);
    }
}

TEST_F(Program, ACommandStartsNoServiceAndLeavesTheDecoderAlone) {
    test::FakeDecoder decoder{site};
    EXPECT_EQ(launch("set-time 7").wait().status, 0);
    EXPECT_FALSE(decoder.wasKilled());
    // A command has this notice in the log and not on standard error, where `serve` puts it.
    EXPECT_THAT(site.hostLog(),
                AllOf(HasSubstr("没有检查到软件目录中的证件照片解码库"), Not(HasSubstr("main-threadId"))));
}

// Runs `statement` on the site's data/host.db and gives the first column of each row, bytes in hex.
std::vector<std::string> hostDatabase(const test::TestSite& site, std::string_view statement) {
    platform::odbc::Connection connection{"Driver=SQLite3;Database=" + (site.path() / "data/host.db").string() + ";",
                                          {}};
    platform::odbc::Statement query{connection, statement};
    // Also serves statements that give no rows, such as the trigger below; the list is then empty.
    query.execute();
    std::vector<std::string> rows;
    while (query.fetch()) {
        // Taken as bytes with a length, since a report may contain zeros. A NULL column appears as
        // the hex of the word NULL.
        const std::string value = query.bytes(0).value_or("NULL");
        rows.push_back(test::hex({reinterpret_cast<const std::uint8_t*>(value.data()), value.size()}));
    }
    return rows;
}

TEST_F(Program, ARecordIsConfirmedOnlyOnceItIsInTheHostDatabaseWhichARestartKeeps) {
    const test::Frame record = test::report(2, "0|123456|7");
    const std::string recordHex = test::hex(record);
    const auto handled = [&](int count) {
        // The log goes on across restarts, so the count covers all the runs so far and is compared
        // with >=.
        return test::eventually([&] { return test::countOf("结束处理消息", site.runLog()) >= count; });
    };
    for (int run = 1; run <= 2; ++run) {
        ChildProcess server = launch("serve");
        ASSERT_TRUE(test::eventually([&] { return test::countOf(utf8(u8"服务启动完成"), server.outputSoFar()) == 1; }));
        const auto device = test::Peer::connect(test::Peer::udp, port.number());
        device.send(record);
        EXPECT_EQ(test::hex(device.receive()), "ca");
        // The confirmation, whose last byte is again a sum: 44 + 04 = 48. The record must be
        // stored by the time it arrives, so the database is read without waiting.
        EXPECT_EQ(test::hex(device.receive()),
                  "55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 ff ff ff ff ff ff ff ff "
                  "ff ff ff ff 44 00 00 04 00 00 00 00 48");
        // After the second run there are two equal rows, so the first one survived the restart.
        EXPECT_EQ(hostDatabase(site, "select report from record_report order by id"),
                  std::vector<std::string>(static_cast<std::size_t>(run), recordHex));
        server.signal(SIGTERM);
        EXPECT_EQ(server.wait().status, 0);
    }

    // From here on each insert fails while the table can still be read.
    hostDatabase(site, "create trigger refuse before insert on record_report begin select raise(abort, 'full'); end");
    ChildProcess server = launch("serve");
    ASSERT_TRUE(test::eventually([&] { return test::countOf(utf8(u8"服务启动完成"), server.outputSoFar()) == 1; }));
    const int before = test::countOf("结束处理消息", site.runLog());
    const auto device = test::Peer::connect(test::Peer::udp, port.number());
    device.send(record);
    EXPECT_EQ(test::hex(device.receive()), "ca");
    // Waits until the record has been dealt with, because a confirmation would have been sent by
    // then.
    ASSERT_TRUE(handled(before + 1));
    // The c9 is sent back. A confirmation would have arrived ahead of it, so receiving c9 first
    // proves that there was none.
    device.send(test::bytes("c9"));
    EXPECT_EQ(test::hex(device.receive()), "c9") << "no confirmation before it";
    EXPECT_THAT(site.hostLog(), HasSubstr("data\\host.db: "));
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait().status, 0);
}

TEST_F(Program, ServeRunsUntilASignalAndThenTerminatesTheDriver) {
    // The order matters: the first round runs without WltRS.dll and expects the notice about it,
    // the second has the file written at the end of the first.
    for (const int signal : {SIGINT, SIGTERM}) {
        test::FakeDecoder decoder{site};
        ChildProcess server = launch("serve");
        ASSERT_TRUE(test::eventually([&] { return test::countOf(utf8(u8"服务启动完成"), server.outputSoFar()) == 1; }));
        const auto device = test::Peer::connect(test::Peer::tcp, port.number());
        // The greeting shows that the connection is being served. It stays open through the
        // signal, so the stop must not wait for the device to leave.
        EXPECT_EQ(test::hex(device.receive(1)), "ca");
        const auto signalledAt = std::chrono::steady_clock::now();
        server.signal(signal);

        const auto run = server.wait();
        EXPECT_LT(std::chrono::steady_clock::now() - signalledAt, std::chrono::seconds{3});
        EXPECT_EQ(run.status, 0);
        EXPECT_THAT(run.output, HasSubstr(utf8(u8"driver=综合门禁\nversion=TAV6.0.")));
        EXPECT_TRUE(decoder.wasKilled());
        if (signal == SIGINT)
            EXPECT_THAT(run.errors, HasSubstr(utf8(u8"没有检查到软件目录中的证件照片解码库")));
        else
            EXPECT_THAT(run.errors, MatchesRegex("\\([0-9]+\\|[0-9]+\\) exiting\n"));
        site.write("WltRS.dll", "");
    }
}

TEST_F(Program, ServeFailsWhenItsPortIsTaken) {
    // Has to outlive the run below, or the port would be free again.
    const auto squatter = test::Peer::listeningAt("0.0.0.0", port.number());
    const auto run = launch("serve").wait();
    EXPECT_EQ(run.status, 1);
    // Compares the end alone, since other notices may come before the error.
    EXPECT_THAT(run.errors, testing::EndsWith(utf8(
                                u8"q7host: SYSTEM_START_ERROR=综合门禁控制器运行失败，可能是端口被其它进程占用！\n")));
}

TEST_F(Program, ADoorOpenedByAddressIsNotCalledConfirmed) {
    // Replaces the fixture's settings, the timeout included.
    site.write("config/static.ini", "[q7]\nopen-door-by-remote-addr=1");
    // The controller gets its one request as usual, but in this mode the result says sent, not
    // confirmed.
    EXPECT_EQ(launch("open-door 7 2").wait().output, "result=sent\n");
    EXPECT_EQ(controller.takeRequests().size(), 1U);
}

} // namespace
