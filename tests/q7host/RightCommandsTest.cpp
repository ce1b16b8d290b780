#include "host/InfoExt.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeController.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::SizeIs;
using Controller = test::FakeController;

class RightCommands : public testing::Test {
protected:
    RightCommands() {
        writeControllers("1");
        site.write("config.ini", port.serviceSettings());
        site.write("config/static.ini", "[card]\nmsg-timeouts=1000\n");
    }

    void writeControllers(const std::string& reachable) const {
        site.write("config/controllers.ini",
                   "[7]\naddress=" + controller.address() + "\nright-mode=2\nreachable=" + reachable +
                       "\n[8]\naddress=" + controller.address() + "\nright-mode=2\nreachable=" + reachable + "\n");
    }

    // Each word as one argument, so that a time keeps its blank.
    test::ChildProcess::Result run(std::vector<std::string> words) const {
        words.insert(words.begin(), {test::buildFolder() / "bin/q7host", "--dir", site.path()});
        return test::ChildProcess{words, {"/", std::nullopt}}.wait();
    }

    static std::vector<host::EvInfoExt> queuedRows() {
        std::vector<host::EvInfoExt> rows;
        host::databaseAccess::queryInfoExt("doorRightOp", "", "", rows);
        return rows;
    }

    const test::TestSite site;
    const test::ReservedPort port;
    Controller controller;
};

TEST_F(RightCommands, EachCommandSendsItsFrameAndPrintsItsResult) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> frames;
    };
    const std::vector<Case> cases{
        {{"put-right", "7", "12345", "--from", "2024-03-05 07:08:09", "--until", "2025-12-31 23:59:59", "--readers",
          "258", "--zone", "261", "--count", "7"},
         {"12 00 00 1c 00 00 00 00 39 30 00 00 65 30 04 39 9f 33 7d bf 05 02 07 00 80 00 00 00 01 00 00 00 06"}},
        {{"put-right", "7", "12345"},
         {"12 00 00 1c 00 00 00 00 39 30 00 00 21 00 00 00 9f c7 7d bf 00 ff ff ff 00 00 00 00 00 00 00 00 57"}},
        {{"delete-right", "7", "12345"}, {"14 00 00 10 00 00 00 00 39 30 00 00 ff 00 00 00 00 00 00 00 8c"}},
        {{"--yes", "clear-rights", "7"}, {"18 00 00 00 18"}},
    };
    for (const Case& c : cases) {
        const auto result = run(c.words);
        EXPECT_EQ(result.status, 0) << c.words[0];
        EXPECT_EQ(result.output, "result=done\n") << c.words[0];
        EXPECT_EQ(result.errors, "") << c.words[0];
        EXPECT_EQ(controller.takeCommands(), c.frames) << c.words[0];
    }
}

TEST_F(RightCommands, GetRightPrintsWhatTheControllerHolds) {
    controller.script({Controller::answer(1, test::bytes("05 00 00 00 00 00 00 00 39 30 00 00 65 30 04 39 9f 33 7d bf "
                                                         "05 02 07 00 80 00 00 00 01 00 00 00"))});
    const auto result = run({"get-right", "7", "12345"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "card=0000012345\nfrom=2024-03-05 07:08:08\nuntil=2025-12-31 23:59:58\nreaders=258\n"
                             "zone=261\ncount=7\nposition=5\n");
    EXPECT_THAT(controller.takeCommands(),
                ElementsAre("34 00 00 10 01 00 00 00 ff ff ff ff 00 00 00 00 39 30 00 00 aa"));

    controller.script({Controller::errorFrame()});
    const auto refused = run({"get-right", "7", "12345"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "");
    EXPECT_THAT(refused.errors, HasSubstr("refused"));
}

TEST_F(RightCommands, ClearingAllRightsNeedsAYes) {
    const auto result = run({"clear-rights", "7"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.errors, HasSubstr("not confirmed"));
    EXPECT_THAT(controller.takeRequests(), IsEmpty());
}

TEST_F(RightCommands, WrongUsageNamesTheMistakeAndSendsNothing) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"put-right", "7"}, "CARD is required"},
        {{"put-right", "7", "1", "--from", "2024-02-30 00:00:00"}, "--from must be a time"},
        {{"put-right", "7", "1", "--until", "2024-1-1 00:00:00"}, "--until must be a time"},
        {{"put-right", "7", "1", "--until", "2024-01-01 24:00:00"}, "--until must be a time"},
        {{"put-right", "7", "1", "--readers", "1099511627776"}, "--readers must be a number from 0 to 1099511627775"},
        {{"put-right", "7", "1", "--zone", "65536"}, "--zone must be"},
        {{"put-right", "7", "1", "--count", "-1"}, "--count must be"},
        {{"replay-rights", "7"}, "7"},
    };
    for (const auto& [words, reason] : cases) {
        const auto result = run(words);
        EXPECT_EQ(result.status, 2) << reason;
        EXPECT_THAT(result.errors, AllOf(MatchesRegex("q7host: [^\n]*\n"), HasSubstr(reason)));
    }
    EXPECT_THAT(controller.takeRequests(), IsEmpty());
}

TEST_F(RightCommands, ReplayOffersTheQueuedRowsOldestFirstAndKeepsAFailedControllersRest) {
    writeControllers("0");
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"put-right", "7", "111"}, {"delete-right", "7", "222"}, {"put-right", "8", "333"}}) {
        EXPECT_EQ(run(words).output, "result=done\n");
    }
    ASSERT_THAT(queuedRows(), SizeIs(3));
    const int first = queuedRows().front().id;
    EXPECT_THAT(controller.takeRequests(), IsEmpty());

    writeControllers("1");
    controller.script({Controller::errorFrame()});
    const auto failed = run({"replay-rights"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_THAT(failed.errors, HasSubstr(std::to_string(first) +
                                         " of controller 7 failed, so it and the later rows of that controller "
                                         "are kept"));
    EXPECT_THAT(controller.takeCommands(),
                ElementsAre("12 00 00 1c 00 00 00 00 6f 00 00 00 21 00 00 00 9f c7 7d bf 00 ff ff ff 00 00 00 00 00 00 "
                            "00 00 5d",
                            "12 00 00 1c 00 00 00 00 4d 01 00 00 21 00 00 00 9f c7 7d bf 00 ff ff ff 00 00 00 00 00 00 "
                            "00 00 3c"));
    const auto kept = queuedRows();
    ASSERT_THAT(kept, SizeIs(2));
    EXPECT_EQ(kept[0].text(3), "111");
    EXPECT_EQ(kept[1].text(3), "222");

    const auto replayed = run({"replay-rights"});
    EXPECT_EQ(replayed.status, 0);
    EXPECT_EQ(replayed.output, "replayed=2\nkept=0\n");
    EXPECT_THAT(controller.takeCommands(),
                ElementsAre(testing::StartsWith("12 00 00 1c 00 00 00 00 6f 00"),
                            "14 00 00 10 00 00 00 00 de 00 00 00 ff 00 00 00 00 00 00 00 01"));
    EXPECT_THAT(queuedRows(), IsEmpty());
    EXPECT_EQ(run({"replay-rights"}).output, "replayed=0\nkept=0\n");
}

TEST_F(RightCommands, ReplaySendsPastTheQueueSoThatAFailedRowIsKept) {
    site.write("config/static.ini", "[card]\nmsg-timeouts=1000\n[q7]\nenable-queue=1\n");
    writeControllers("0");
    EXPECT_EQ(run({"put-right", "7", "111"}).output, "result=done\n");
    writeControllers("1");
    controller.script({Controller::errorFrame()});
    EXPECT_EQ(run({"replay-rights"}).status, 1);
    EXPECT_THAT(controller.takeRequests(), SizeIs(1));
    EXPECT_THAT(queuedRows(), SizeIs(1));
}

} // namespace
