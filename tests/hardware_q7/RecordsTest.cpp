#include "host/MemoryInfo.h"
#include "host/TQString.h"
#include "tests/hardware_q7/DriverFixture.h"
#include "tests/support/SearchAnswers.h"

namespace Q7 {
namespace {

using host::CardScanInfo;
using test::Frame;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// A card swipe of 2021-03-15 09:25:30 at door 1, reader 0, which passed, reported by controller 7.
Frame recordBody() {
    Frame body(48);
    test::poke(body, 0, "05 00 00 00");                             // first count
    test::poke(body, 4, "00 00 00 00 87 d6 12 00");                 // card words: 0 and 1234567
    test::poke(body, 12, "6f 2a 2f 4b 11 00 09 00");                // date, time, reader, result, kind 2 and flags 1
    test::poke(body, 20, "03 00 00 00 07 00 00 00");                // second count, third word
    test::poke(body, 28, "24 03 09 07 05 30 06");                   // the controller's clock
    test::poke(body, 35, "08 00 01 00 00 00 00 ff 37 00 00 00 00"); // readers, number "7"
    return body;
}

class Records : public DriverFixture {
protected:
    Records() {
        site.write("config/controllers.ini", "[7]\naddress=" + controller.address() + "\n[9]\n");
        start();
    }

    void answerWith(const Frame& body) { controller.script({Controller::answer(1, body)}); }

    std::string readerInfo() const { return site.read("config/check-door.ini"); }

    CardScanInfo info;
    host::CardRecord record;
};

TEST_F(Records, ThePollAsksForTheRecordAfterThePositionAndAReadForTheOneAtIt) {
    driver->monCardScan("7", 0, info, &comm);
    driver->readRecord("7", 0, record, &comm);
    driver->AsynRequestReadRecord("7", 255, &comm);
    driver->readRecord("7", 258, record, &comm);
    EXPECT_THAT(controller.takeCommands(),
                ElementsAre("38 00 00 08 01 00 00 00 02 00 00 00 43", "30 00 00 08 00 00 00 00 01 00 00 00 39",
                            "38 00 00 08 00 01 00 00 01 01 00 00 43", "30 00 00 08 02 01 00 00 03 01 00 00 3f"));
}

TEST_F(Records, APolledRecordGivesItsEntryTheControllersClockAndItsWords) {
    info.remark = "earlier";
    answerWith(recordBody());
    ASSERT_EQ(driver->monCardScan("7", 0, info, &comm), 0);

    EXPECT_EQ(info.swipeTime, "2021-03-15 09:25:30");
    EXPECT_EQ(info.cardNo, "0001234567");
    EXPECT_EQ(std::pair(info.doorIndex, info.readerIndex), std::pair(1, 0));
    EXPECT_TRUE(info.passed);
    EXPECT_EQ(info.remark, "");
    EXPECT_EQ(info.resultInfo, "成功");
    EXPECT_EQ(info.resultDetail, "成功");
    EXPECT_EQ(info.recordFlags, 1);
    EXPECT_EQ(info.recordKind, "isLog");
    EXPECT_EQ(host::TQString::GetTimeString(info.deviceTime), "2024-03-09 07:05:30");
    EXPECT_EQ(std::pair(info.recordWord1, info.recordWord2), std::pair(3U, 7U));
}

TEST_F(Records, AnEntryNamesItsCardDoorAndReaderInEachForm) {
    struct Case {
        const char* entry; // body bytes 4 to 19
        const char* card;
        int door;
        int reader;
        bool passed;
        const char* kind;
    };
    const std::vector<Case> cases{
        // An ID number with its check character computed again.
        {"d7 01 a8 00 1a 97 47 1d 6f 2a 2f 4b 00 03 08 00", "11010519491231002X", -1, -1, false, "isLog"},
        {"d7 01 a8 00 1a 97 47 1d 6f 2a 2f 4b 23 00 04 00", "11010519;491231002", 3, 2, true, "isEvent"},
        {"00 00 00 00 2a 00 00 00 6f 2a 2f 4b 08 00 0c 00", "0000000042", 0, -1, true, "isOperLog"},
    };
    for (const Case& c : cases) {
        Frame body = recordBody();
        test::poke(body, 4, c.entry);
        controller.script({Controller::answer(1, body), Controller::answer(1, body)});
        ASSERT_EQ(driver->monCardScan("7", 0, info, &comm), 0) << c.card;
        ASSERT_EQ(driver->readRecord("7", 0, record, &comm), 0) << c.card;
        EXPECT_EQ(std::tuple(info.cardNo, info.doorIndex, info.readerIndex, info.passed, info.recordKind),
                  std::tuple(c.card, c.door, c.reader, c.passed, c.kind));
        EXPECT_EQ(std::tuple(record.cardNo, record.doorIndex, record.readerIndex, record.passed),
                  std::tuple(c.card, c.door, c.reader, c.passed));
        EXPECT_EQ(record.resultInfo, c.passed ? "成功" : "超次");
    }
}

TEST_F(Records, ARecordReadByPositionNeedsOnlyItsEntry) {
    Frame body = recordBody();
    body.resize(20);
    answerWith(body);
    ASSERT_EQ(driver->readRecord("7", 3, record, &comm), 0);
    EXPECT_EQ(std::tuple(record.swipeTime, record.cardNo, record.recordFlags),
              std::tuple("2021-03-15 09:25:30", "0001234567", 1));
}

TEST_F(Records, AnAnswerTooShortForWhatIsReadOrNoneAtAllFails) {
    const auto cut = [](std::size_t size) {
        Frame body = recordBody();
        body.resize(size);
        return Controller::answer(1, body);
    };
    controller.script({cut(19), cut(42), Controller::errorFrame(), Controller::silence()});
    EXPECT_EQ(driver->readRecord("7", 0, record, &comm), -1);
    EXPECT_EQ(driver->monCardScan("7", 0, info, &comm), -1);
    EXPECT_EQ(driver->monCardScan("7", 0, info, &comm), -1);
    driver->setTimeout(shortWait);
    EXPECT_EQ(driver->monCardScan("7", 0, info, &comm), -1);
    EXPECT_EQ(info.cardNo, "");
    EXPECT_EQ(readerInfo(), "");

    EXPECT_EQ(driver->monCardScan("7", 0, info, nullptr), -1);
    EXPECT_EQ(driver->readRecord("7", 0, record, nullptr), -1);
    EXPECT_EQ(driver->AsynRequestReadRecord("7", 0, nullptr), -1);
    int count = 0;
    std::string board = "7";
    EXPECT_EQ(driver->AsynReceiveReadRecord(board, count, info, shortWait, nullptr), CDoorQ7::noAnswer);
}

TEST_F(Records, APollKeepsTheReadersForTheDirectionsOfAPlainBoard) {
    answerWith(recordBody());
    driver->monCardScan("7", 0, info, &comm);
    EXPECT_THAT(readerInfo(), HasSubstr("[reader-info]\r\n7=8;0;1;0;0;0;0;255\r\n"));
    EXPECT_EQ(host::MemoryInfo::Instance()->getDoor()->getController("7")->readerInfo, "8;0;1;0;0;0;0;255");
    EXPECT_EQ(driver->getDirByReader(0, 0, "7"), 2);

    // Not even for a board that the host does not know, or one that the file would misread.
    for (const char* board : {"x", "a=b"}) {
        answerWith(recordBody());
        EXPECT_EQ(driver->monCardScan(board, 0, info, &comm), 0);
    }
    EXPECT_THAT(readerInfo(), HasSubstr("\r\nx=8;0;1;0;0;0;0;255\r\n"));
    EXPECT_THAT(readerInfo(), Not(HasSubstr("a=b")));
}

class CollectedRecords : public Records {
protected:
    // Two requests, whose answers come from controllers "11" and "12" in that order.
    void requestTwice() {
        Frame first = recordBody();
        test::poke(first, 43, "31 31 00");
        Frame second = recordBody();
        test::poke(second, 43, "31 32 00");
        controller.script({Controller::answer(1, first), Controller::answer(1, second)});
        ASSERT_EQ(driver->AsynRequestReadRecord("7", 0, &comm), 0);
        ASSERT_EQ(driver->AsynRequestReadRecord("7", 1, &comm), 0);
        ASSERT_EQ(controller.takeRequests().size(), 2U);
    }

    int collect(std::string& board) { return driver->AsynReceiveReadRecord(board, count, info, longWait, &comm); }

    int count = 0;
};

TEST_F(CollectedRecords, WithSequencesMatchedOnlyTheAnswerToTheLastRequestCounts) {
    requestTwice();
    std::string board = "7";
    ASSERT_EQ(collect(board), 0);
    EXPECT_EQ(board, "12");
    EXPECT_THAT(site.hostLog(), HasSubstr("msg from door controller is ignored for fixing cmd mismatch"));
    EXPECT_EQ(info.swipeTime, "2021-03-15 09:25:30");
    EXPECT_THAT(readerInfo(), HasSubstr("\r\n12=8;0;1;0;0;0;0;255\r\n"));
}

TEST_F(CollectedRecords, WithoutMatchingOrForABoardNeverAskedAnyAnswerCounts) {
    for (const char* settings : {"enable-asyn-seq=0", "enable-asyn-seq=1"}) {
        start(settings);
        requestTwice();
        std::string board = std::string{settings}.ends_with("0") ? "7" : "never asked";
        ASSERT_EQ(collect(board), 0) << settings;
        EXPECT_EQ(board, "11") << settings;
        EXPECT_EQ(collect(board), 0) << settings;
    }
    EXPECT_THAT(site.hostLog(), Not(HasSubstr("ignored")));
}

TEST_F(CollectedRecords, TheCountIsTheSmallerCountAndTheRecordUnlessItIsEmpty) {
    const std::vector<std::tuple<const char*, const char*, int>> cases{
        {"05 00 00 00", "09", 4}, {"05 00 00 00", "01", 3}, {"02 00 00 00", "0d", 3}, {"00 00 00 00", "00", 0}};
    for (const auto& [firstCount, kind, expected] : cases) {
        Frame body = recordBody();
        test::poke(body, 0, firstCount);
        test::poke(body, 18, kind);
        answerWith(body);
        ASSERT_EQ(driver->AsynRequestReadRecord("7", 0, &comm), 0);
        std::string board = "7";
        ASSERT_EQ(collect(board), 0);
        EXPECT_EQ(count, expected) << firstCount << ' ' << kind;
    }
}

TEST_F(CollectedRecords, AnyFailureIsNoAnswerAndANumberThatCannotBeAKeyIsNotWritten) {
    Frame unnamed = recordBody();
    test::poke(unnamed, 43, "3d 3b 00");
    Frame cut = recordBody();
    cut.resize(47);
    controller.script({Controller::answer(1, unnamed), Controller::errorFrame(), Controller::answer(1, cut)});
    std::string board = "7";
    ASSERT_EQ(driver->AsynRequestReadRecord("7", 0, &comm), 0);
    ASSERT_EQ(collect(board), 0);
    EXPECT_EQ(board, "=;");
    EXPECT_EQ(readerInfo(), "");
    board = "7";
    for (int failure = 0; failure < 2; ++failure) {
        ASSERT_EQ(driver->AsynRequestReadRecord("7", 0, &comm), 0);
        EXPECT_EQ(collect(board), CDoorQ7::noAnswer);
    }
    EXPECT_EQ(driver->AsynReceiveReadRecord(board, count, info, shortWait, &comm), CDoorQ7::noAnswer);
    EXPECT_EQ(board, "7");
}

class VersionInfo : public Records {
protected:
    host::HardwareInfo info;
};

TEST_F(VersionInfo, TheTimeIsAskedForAloneAndOnlyAConfirmedAnswerGivesIt) {
    info.attributes = {{"getTime", "1"}, {"getDevInfo", "1"}};
    controller.script({Controller::answer(1, test::bytes("24 03 09 07 05 30 06")),
                       Controller::answer(0, test::bytes("24 03 09 07 05 30 06")),
                       Controller::answer(1, test::bytes("24 03 09 07 05 30")), Controller::silence()});
    ASSERT_EQ(driver->getVerInfo("7", info, &comm), 0);
    EXPECT_EQ(info.attributes["devTime"], "2024-03-09 07:05:30");
    EXPECT_EQ(info.attributes.count("devInfo"), 0U);
    EXPECT_THAT(controller.takeCommands(), ElementsAre("28 00 00 00 28"));

    info.attributes = {{"getTime", "1"}};
    EXPECT_EQ(driver->getVerInfo("7", info, &comm), -1);
    EXPECT_EQ(driver->getVerInfo("7", info, &comm), -1);
    driver->setTimeout(shortWait);
    EXPECT_EQ(driver->getVerInfo("7", info, &comm), -1);
    EXPECT_EQ(info.attributes.count("devTime"), 0U);
}

TEST_F(VersionInfo, TheConfigurationIsTheTextOfTheDeviceInformationAlone) {
    controller.script({Controller::answer(1, test::searchBody(test::SearchLayout::full)), Controller::errorFrame()});
    info.attributes = {{"getDevInfo", "1"}};
    ASSERT_EQ(driver->getVerInfo("7", info, &comm), 0);
    EXPECT_THAT(info.attributes["devInfo"], testing::StartsWith("服务运行=未知\n基本信息=产品序号:0000025600000042,"
                                                                "设备名称:东门,"));
    EXPECT_THAT(info.attributes, testing::SizeIs(2));
    EXPECT_THAT(controller.takeCommands(), ElementsAre("02 00 00 00 02"));

    info.attributes = {{"getDevInfo", "1"}};
    EXPECT_EQ(driver->getVerInfo("7", info, &comm), -1);
    EXPECT_THAT(info.attributes, testing::SizeIs(1));
}

TEST_F(VersionInfo, WithoutAQueryTheDeviceInformationGivesEveryAttribute) {
    Frame body = test::searchBody(test::SearchLayout::full);
    test::poke(body, 192, "05 00 00 00 01 00 00 00 09 00 00 00 03 00 00 00 02 00 00 00");
    test::poke(body, 192 + 864, "02 00 00 00");
    test::poke(body, 192 + 885, "ee"); // the right mode is valid
    answerWith(body);
    info.attributes = {{"getTime", ""}};
    ASSERT_EQ(driver->getVerInfo("7", info, &comm), 0);
    EXPECT_EQ(info.attributes, (host::AttributeMap{
                                   {"gate", "192.168.0.1"},
                                   {"getTime", ""},
                                   {"hardwareVer", "1.2.3-c7700-B"},
                                   {"idCnt", "2"},
                                   {"ip", "192.168.0.107"},
                                   {"ipAllocMode", "2"},
                                   {"logCnt", "5"},
                                   {"mac", "00.ab.cc.65.01.fe"},
                                   {"mask", "255.255.255.0"},
                                   {"name", "东门"},
                                   {"release-date", ""},
                                   {"rightCnt", "9"},
                                   {"rightMode", "2"},
                                   {"rptCnt", "3"},
                                   {"server", "192.168.0.2"},
                                   {"serverPort", "50000"},
                                   {"state", "1"},
                                   {"type", "4"},
                                   {"ver", "1.2.3"},
                               }));

    controller.script({Controller::errorFrame()});
    EXPECT_EQ(driver->getVerInfo("7", info, &comm), -1);
}

TEST_F(VersionInfo, TheLinkTestPollsARecordFirstOnlyBelowBoard65500AndGivesTheVersionsResult) {
    const auto search = Controller::answer(1, test::searchBody(test::SearchLayout::full));
    for (const auto& [board, isPolled] : {std::pair{"65499", true}, {"gate", true}, {"65500", false}, {"x", true}}) {
        if (isPolled)
            controller.script({Controller::errorFrame(), search});
        else
            controller.script({search});
        EXPECT_EQ(driver->testComm(board, &comm), 0) << board;
        const std::vector<std::string> commands = controller.takeCommands();
        ASSERT_EQ(commands.size(), isPolled ? 2U : 1U) << board;
        EXPECT_TRUE(commands.front().starts_with(isPolled ? "38 " : "02 ")) << board;
    }
    controller.script({Controller::answer(1, recordBody()), Controller::errorFrame()});
    EXPECT_EQ(driver->testComm("7", &comm), -1);
}

} // namespace
} // namespace Q7
