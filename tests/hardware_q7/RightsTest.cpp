#include "hardware_q7/BoardJobs.h"
#include "hardware_q7/PowerCaller.h"
#include "host/TQString.h"
#include "tests/hardware_q7/RightsFixture.h"
#include "tests/support/FunctionJob.h"
#include "tests/support/Wait.h"

namespace Q7 {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

// A right with a value in each field that a line carries.
host::PowerInfo fullRight() {
    host::PowerInfo right;
    right.card = right.fullCard = "12345";
    right.startTime = "2024-01-01 00:00:00";
    right.endTime = "2099-12-31 23:59:59";
    right.timeZones = {0x0105, 0, 0, 0};
    right.readerMask = 0x1FF;
    right.remainCount = 3;
    right.antiback = 1;
    right.parcel = 1;
    right.userFlag1 = 1;
    return right;
}

constexpr const char* addLine =
    "【序号=1;卡号=12345;生效时间=2024-01-01 00:00:00;失效时间=2099-12-31 23:59:59;时段=261;"
    "读头=511;次数余额=3;位置=未知;类型=0;反潜回=1;包裹=1;欠费=0;用户标志1=1;用户标志2=0;"
    "用户标志3=0;】\r\n";
std::string deleteLineOf(const std::string& card) {
    return "【序号=2;卡号=" + card +
           ";生效时间=;失效时间=;时段=;读头=;次数余额=;位置=未知;类型=;反潜回=;包裹=;欠费=;用户标志1=0;用户标志2=0;"
           "用户标志3=0;】\r\n";
}

const std::string deleteLine = deleteLineOf("12345");
// fullRight without user flag 1, for a barred holder (black-force-reader=3) whose card is lost and expired.
constexpr const char* barredAddLine =
    "【序号=1;卡号=12345;生效时间=2024-01-01 00:00:00;失效时间=2099-12-31 23:59:59;时段=261;读头=3;次数余额=3;"
    "位置=未知;类型=0;反潜回=1;包裹=1;欠费=0;用户标志1=1;用户标志2=1;用户标志3=0;】\r\n";
constexpr const char* clearLine = "【序号=4;卡号=0;生效时间=;失效时间=;时段=;读头=;次数余额=;位置=未知;类型=;反潜回=;"
                                  "包裹=;欠费=;用户标志1=0;用户标志2=0;用户标志3=0;】\r\n";

class Rights : public RightsFixture {
protected:
    Rights() { startWith(""); }
};

TEST_F(Rights, AnUnreachableControllerGetsARowOfTheHostDatabaseWhateverTheMode) {
    startWith("enable-passive=1\nenable-queue=1");
    platform::setClock(test::saturdayMorning);
    host::PowerInfo right = fullRight();
    EXPECT_EQ(driver->writePower("8", right, &comm), 0);
    EXPECT_EQ(driver->deletePower("8", right, &comm), 0);
    EXPECT_EQ(driver->resetPowers("8", &comm), 0);

    const auto rows = rowsOf("doorRightOp");
    ASSERT_THAT(rows, SizeIs(3));
    for (std::size_t at = 0; at < rows.size(); ++at) {
        host::EvInfoExt row = rows[at];
        EXPECT_EQ(row.text(2), "3221225992"); // 192.0.2.8
        EXPECT_EQ(row.text(3), at < 2 ? "12345" : "");
        EXPECT_EQ(row.text(4), std::vector<std::string>({"1", "2", "4"})[at]);
        EXPECT_EQ(row.text(5), "8");
        EXPECT_EQ(row.text(6), at < 2 ? right.asString() : host::PowerInfo{}.asString());
        EXPECT_EQ(row.integer(3), 0);
        EXPECT_EQ(row.time1(), "2024-03-09 07:05:30");
    }
    EXPECT_THAT(controller.takeRequests(), IsEmpty());
    EXPECT_EQ(site.read(test::utf8(u8"权限同步/G8-待处理.txt")), "");
}

TEST_F(Rights, PassiveModeQueuesEachOperationAsItsLineInTheControllersPendingFile) {
    startWith("enable-passive=1\nenable-queue=1");
    host::PowerInfo right = fullRight();
    EXPECT_EQ(driver->writePower("7", right, &comm), 0);
    int index = 17;
    EXPECT_EQ(driver->appendPower("7", index, right, &comm), 0);
    EXPECT_EQ(index, 17);
    EXPECT_EQ(driver->deletePower("7", right, &comm), 0);
    EXPECT_EQ(driver->resetPowers("7", &comm), 0);
    EXPECT_EQ(pendingLines(), std::string{addLine} + addLine + deleteLine + clearLine);
    EXPECT_THAT(controller.takeRequests(), IsEmpty());

    // Without a global id the board names the file.
    EXPECT_EQ(driver->deletePower("9", right, &comm), 0);
    EXPECT_EQ(site.read(test::utf8(u8"权限同步/9-待处理.txt")), deleteLine);

    EXPECT_EQ(driver->writePower("6", right, &comm), -1);
    EXPECT_THAT(site.hostLog(), HasSubstr("failed to find control, id = 6, globalId=nul"));
    EXPECT_EQ(driver->writeOp_passive(5, "6", right, &comm), -1);
    EXPECT_EQ(driver->writeOp_passive(5, "7", right, &comm), 0);
    EXPECT_EQ(driver->writeOp_passive(3, "7", right, &comm), 0);
    EXPECT_EQ(pendingLines(), std::string{addLine} + addLine + deleteLine + clearLine + addLine);
}

TEST_F(Rights, APassiveLineGivesTheHolderWhatAFrameWould) {
    startWith("enable-passive=1\nblack-force-reader=3", "enable-expire-state=1");
    platform::setClock(test::saturdayMorning);
    addBarredHolderOfLostCard("12345");
    host::PowerInfo barred = fullRight();
    barred.userFlag1 = 0;
    EXPECT_EQ(driver->writePower("7", barred, &comm), 0);

    // Without the host's right to write ID cards, nothing at all.
    host::people::addMan({.id = 40,
                          .kind = "1",
                          .type = "0",
                          .name = "赵六",
                          .blacklist = 0,
                          .staffNumber = "",
                          .idNumber = "11010519491231002X"});
    EXPECT_EQ(driver->writePower("7", rightOf("11010519491231002X"), &comm), 0);

    EXPECT_EQ(pendingLines(), barredAddLine);
}

TEST_F(Rights, APassiveLineThatWouldBreakOrCannotBeWrittenIsAFailure) {
    startWith("enable-passive=1");
    host::PowerInfo right = fullRight();
    const std::vector<std::pair<std::string, std::function<void()>>> cases{
        {"a card that would end its value", [&] { right.fullCard = "12;34"; }},
        {"a card that would end the line", [&] { right.fullCard = "1234\n"; }},
        {"a time that would end the line", [&] { right.endTime = "2099-12-31 23:59:59\r\n【序号=4;"; }},
        {"no card", [&] { right.fullCard = ""; }},
        {"no start", [&] { right.startTime = ""; }},
        {"no end", [&] { right.endTime = ""; }},
    };
    for (const auto& [name, spoil] : cases) {
        right = fullRight();
        spoil();
        EXPECT_EQ(driver->writePower("7", right, &comm), -1) << name;
    }
    right = fullRight();
    right.fullCard = "1234\n";
    EXPECT_EQ(driver->deletePower("7", right, &comm), -1);
    EXPECT_EQ(pendingLines(), "");

    site.write("config/controllers.ini", "[7]\naddress=" + controller.address() + "\nglobal-id=../G7\n");
    EXPECT_EQ(driver->resetPowers("7", &comm), -1);
    EXPECT_THAT(site.hostLog(), HasSubstr("控制器标识不能作为权限同步文件名"));

    site.write("config/controllers.ini", "[7]\naddress=" + controller.address() + "\nglobal-id=G7\n");
    site.write(test::utf8(u8"权限同步"), "a file where the folder belongs");
    EXPECT_EQ(driver->resetPowers("7", &comm), -1);
}

TEST_F(Rights, QueueModeRunsEachControllersJobsInTheOrderTheyWereQueued) {
    startWith("enable-queue=1\nqueue-thread-cnt=3");
    host::PowerInfo right = rightOf("12345");
    constexpr int pairs = 10;
    for (int pair = 0; pair < pairs; ++pair) {
        EXPECT_EQ(driver->writePower("7", right, &comm), 0);
        EXPECT_EQ(driver->deletePower("7", right, &comm), 0);
    }
    std::vector<test::Frame> requests;
    ASSERT_TRUE(test::eventually([&] {
        for (test::Frame& request : controller.takeRequests())
            requests.push_back(std::move(request));
        return requests.size() == std::size_t{2} * pairs;
    }));
    for (std::size_t at = 0; at < requests.size(); ++at)
        EXPECT_EQ(requests[at].at(28), at % 2 == 0 ? 0x12 : 0x14) << at;

    // A clear is never a job.
    EXPECT_EQ(driver->resetPowers("7", &comm), 0);
    EXPECT_THAT(controller.takeCommands(), ElementsAre("18 00 00 00 18"));

    const PowerCaller job{right.clone(), "7", &comm, true, *driver};
    EXPECT_EQ(job.name(), "删除权限-12345");
    EXPECT_EQ(PowerCaller(right.clone(), "7", &comm, false, *driver).name(), "添加权限-12345");
}

TEST_F(Rights, AClearWaitsForTheJobsQueuedBeforeItAndGivesItsOwnResult) {
    startWith("enable-queue=1");
    // The first job holds its exchange until the clear has been sent, if it is, or for a moment.
    WatchedCommunicator jobComm{host::parseAddress(controller.address()).value()};
    bool isFirst = true;
    jobComm.beforeReceive = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds{300};
        while (std::exchange(isFirst, false) && comm.sends == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds{1});
    };
    controller.script({Controller::errorFrame()});
    host::PowerInfo right = rightOf("12345");
    EXPECT_EQ(driver->writePower("7", right, &jobComm), 0);
    EXPECT_EQ(driver->deletePower("7", right, &jobComm), 0);
    EXPECT_EQ(driver->resetPowers("7", &comm), 0);

    std::vector<std::uint8_t> commands;
    for (const test::Frame& request : controller.takeRequests())
        commands.push_back(request.at(28));
    EXPECT_THAT(commands, ElementsAre(0x12, 0x14, 0x18));
}

using Job = test::FunctionJob;

TEST(BoardJobs, AControllersJobsRunOneAfterTheOtherWhileThoseOfAnotherRunBeside) {
    host::CRunnableTask runner{std::make_unique<host::TQThreadPoolEx>(3, "three")};
    BoardJobs jobs{runner};
    std::mutex lock;
    std::vector<std::string> events;
    const auto note = [&](const char* event) {
        const std::lock_guard guard{lock};
        events.emplace_back(event);
    };
    std::atomic<bool> otherHasRun = false;

    jobs.add("7", std::make_unique<Job>([&] {
                 note("first starts");
                 EXPECT_TRUE(test::eventually([&] { return otherHasRun.load(); }));
                 note("first ends");
             }));
    jobs.add("7", std::make_unique<Job>([&] { note("second"); }));
    jobs.add("8", std::make_unique<Job>([&] { otherHasRun = true; }));
    runner.waitRunnableTask();
    jobs.add("7", std::make_unique<Job>([&] { note("later"); }));
    runner.waitRunnableTask();
    EXPECT_THAT(events, ElementsAre("first starts", "first ends", "second", "later"));
}

TEST(BoardJobs, AJobThatThrowsAnythingLeavesTheBoardsLaterJobsToRun) {
    host::CRunnableTask runner{nullptr};
    BoardJobs jobs{runner};
    std::vector<std::string> events;
    jobs.add("7", std::make_unique<Job>([] { throw 42; }));
    jobs.add("7", std::make_unique<Job>([&] { events.emplace_back("later"); }));
    runner.waitRunnableTask();
    jobs.add("7", std::make_unique<Job>([&] { events.emplace_back("next turn"); }));
    runner.waitRunnableTask();
    EXPECT_THAT(events, ElementsAre("later", "next turn"));
}

TEST(BoardJobs, AJobThatCannotBeScheduledIsDroppedAndThoseAddedMeanwhileRunWithTheNext) {
    host::CRunnableTask runner{nullptr};
    std::vector<std::string> events;
    const auto note = [&](const char* event) {
        return std::make_unique<Job>([&events, event] { events.emplace_back(event); });
    };
    bool refuse = true;
    std::optional<BoardJobs> jobs;
    jobs.emplace([&](std::unique_ptr<host::TQRunnableEx> turn) {
        if (std::exchange(refuse, false)) {
            jobs->add("7", note("joined"));
            throw std::runtime_error{"no thread"};
        }
        runner.addRunnableTask(std::move(turn));
    });
    EXPECT_THROW(jobs->add("7", note("refused")), std::runtime_error);
    jobs->waitUntilIdle("7"); // no turn would run "joined" before the next job
    jobs->add("7", note("later"));
    runner.waitRunnableTask();
    EXPECT_THAT(events, ElementsAre("joined", "later"));
}

TEST_F(Rights, AFailedOperationLeavesItsLineAndAFailedWriteTheReadersAndMarksItWouldHaveGiven) {
    startWith("black-force-reader=3", "enable-expire-state=1");
    platform::setClock(test::saturdayMorning);
    addBarredHolderOfLostCard("12345");
    host::PowerInfo right = fullRight();
    right.userFlag1 = 0;

    controller.script(std::vector(3, Controller::errorFrame()));
    EXPECT_EQ(driver->writePower("7", right, &comm), -1);
    EXPECT_EQ(driver->deletePower("7", right, &comm), -1);
    EXPECT_EQ(driver->resetPowers("7", &comm), -1);
    EXPECT_EQ(pendingLines(), barredAddLine + deleteLine + clearLine);
    EXPECT_THAT(rowsOf("card-right"), IsEmpty());

    startWith("enable-fail-passive=0");
    site.write(pendingFile, "");
    controller.script(std::vector(3, Controller::answer(0)));
    EXPECT_EQ(driver->writePower("7", right, &comm), -1);
    EXPECT_EQ(driver->deletePower("7", right, &comm), -1);
    EXPECT_EQ(driver->resetPowers("7", &comm), -1);
    EXPECT_EQ(pendingLines(), "");
}

TEST_F(Rights, ADirectChangeFollowsTheLinesThatWaitForTheControllerSoThatTheyCannotUndoIt) {
    host::PowerInfo right = fullRight();
    controller.script({Controller::errorFrame()});
    EXPECT_EQ(driver->writePower("7", right, &comm), -1);
    EXPECT_EQ(driver->deletePower("7", right, &comm), 0);
    EXPECT_EQ(pendingLines(), addLine + deleteLine);

    // Lines of other cards leave a direct write alone, but a clear line does not.
    host::PowerInfo other = fullRight();
    other.card = other.fullCard = "555";
    EXPECT_EQ(driver->writePower("7", other, &comm), 0);
    EXPECT_EQ(pendingLines(), addLine + deleteLine);
    site.write(processingFile, clearLine);
    EXPECT_EQ(driver->deletePower("7", other, &comm), 0);
    EXPECT_THAT(pendingLines(), testing::EndsWith(deleteLineOf("555")));

    // Any line at all would undo a clear.
    site.write(pendingFile, "");
    site.write(processingFile, addLine);
    EXPECT_EQ(driver->resetPowers("7", &comm), 0);
    EXPECT_EQ(pendingLines(), clearLine);
    site.write(pendingFile, "");
    site.write(processingFile, "");
    EXPECT_EQ(driver->resetPowers("7", &comm), 0);
    EXPECT_EQ(pendingLines(), "");
    EXPECT_THAT(controller.takeRequests(), SizeIs(6));
}

TEST_F(Rights, AReplayedRowTakesItsRouteAgainAndGivesItsResult) {
    host::PowerInfo right = fullRight();
    const auto rowFor = [&](int op, const std::string& board) {
        EXPECT_EQ(CDoorQ7::writeOp_db(op, board, "127.0.0.1:1", right, &comm), 0);
        return rowsOf("doorRightOp").back();
    };
    host::EvInfoExt write = rowFor(1, "7");
    EXPECT_EQ(driver->handle(host::queuedRightEvent, 0, &write), 0);
    controller.script({Controller::errorFrame()});
    EXPECT_EQ(driver->handle(host::queuedRightEvent, 0, &write), -1);
    host::EvInfoExt clear = rowFor(4, "7");
    EXPECT_EQ(driver->handle(host::queuedRightEvent, 0, &clear), 0);
    EXPECT_THAT(controller.takeCommands(), SizeIs(3));
    EXPECT_THAT(site.hostLog(), HasSubstr(platform::formatText(
                                    "数据库本地设备权限同步失败，ret=-1,evInfoExt id=%d,card=12345", write.id)));

    host::EvInfoExt unknown = rowFor(3, "7");
    EXPECT_EQ(driver->handle(host::queuedRightEvent, 0, &unknown), -99);
    EXPECT_THAT(site.hostLog(), AllOf(HasSubstr("错误的权限操作类型.op=3,address=7,card=12345"),
                                      HasSubstr(platform::formatText("ret=-99,evInfoExt id=%d", unknown.id))));
    host::EvInfoExt broken = rowFor(1, "7");
    broken.text(6) += "|1";
    EXPECT_EQ(driver->handle(host::queuedRightEvent, 0, &broken), -99);
    EXPECT_EQ(driver->handle(host::queuedRightEvent, 0, nullptr), host::CEventHandler::notHandled);
    EXPECT_EQ(driver->handle(host::queuedRightEvent + 1, 0, &write), host::CEventHandler::notHandled);
    EXPECT_THAT(controller.takeRequests(), IsEmpty());

    // A controller that is still out of reach gets a row again.
    host::EvInfoExt unreachable = rowFor(2, "8");
    EXPECT_EQ(driver->handle(host::queuedRightEvent, 0, &unreachable), 0);
    EXPECT_EQ(rowsOf("doorRightOp").back().text(5), "8");
    EXPECT_GT(rowsOf("doorRightOp").back().id, unreachable.id);
}

TEST_F(Rights, FingerprintsAreClearedOnlyAtOnceAndNeverAsAClearOfAllRights) {
    EXPECT_EQ(driver->resetFinger("8", &comm), -1);
    controller.script({Controller::errorFrame()});
    EXPECT_EQ(driver->resetFinger("7", &comm), -1);
    startWith("enable-passive=1");
    EXPECT_EQ(driver->resetFinger("7", &comm), -1);

    EXPECT_THAT(rowsOf("doorRightOp"), IsEmpty());
    EXPECT_EQ(pendingLines(), "");
    EXPECT_THAT(controller.takeCommands(), ElementsAre("2e 00 00 00 2e"));
}

TEST_F(Rights, TheCardRightRowsFollowEachDirectWriteDeleteAndClear) {
    platform::setClock(test::saturdayMorning);
    host::PowerInfo right = fullRight();
    right.readerMask = 0x1'0000'0103;
    EXPECT_EQ(driver->writePower("7", right, &comm), 0);
    right.readerMask = 0x10;
    EXPECT_EQ(driver->writePower("7", right, &comm), 0);
    auto rows = rowsOf("card-right");
    ASSERT_THAT(rows, SizeIs(1));
    host::EvInfoExt row = rows.front();
    EXPECT_EQ(row.text(2), "12345");
    EXPECT_EQ(row.text(4), "7");
    EXPECT_EQ(row.text(5).size(), 36U);
    EXPECT_EQ(row.integer(2), 0x113);
    EXPECT_EQ(row.laterText(1), "2024-01-01 00:00:00");
    EXPECT_EQ(row.laterText(2), "2099-12-31 23:59:59");
    EXPECT_EQ(row.laterText(3), "261");
    EXPECT_EQ(row.laterText(4), "3");
    EXPECT_EQ(row.laterText(8), "0");
    EXPECT_EQ(row.time1(), "2024-03-09 07:05:30");
    EXPECT_EQ(row.time2(), "2024-03-09 07:05:30");

    right.readerMask = 0x101;
    EXPECT_EQ(driver->deletePower("7", right, &comm), 0);
    EXPECT_EQ(rowsOf("card-right").front().integer(2), 0x12);
    EXPECT_EQ(rowsOf("card-right").front().text(5), row.text(5));

    host::PowerInfo named = fullRight();
    named.card = named.fullCard = "555";
    EXPECT_EQ(driver->writePower("9", named, &comm), 0);
    EXPECT_EQ(driver->writePower("7", named, &comm), 0);
    rows = rowsOf("card-right");
    ASSERT_THAT(rows, SizeIs(3));
    EXPECT_EQ(rows[1].laterText(1), "") << "right mode 1 has no times";
    EXPECT_EQ(rows[1].text(4), "9");

    EXPECT_EQ(driver->resetPowers("7", &comm), 0);
    rows = rowsOf("card-right");
    EXPECT_EQ(rows[0].integer(2), 0);
    EXPECT_EQ(rows[1].integer(2), 0x1FF) << "another controller's row stays";
    EXPECT_EQ(rows[2].integer(2), 0);
}

TEST_F(Rights, ADeleteWithoutACardLeavesTheRowsOfTheCards) {
    host::PowerInfo right = fullRight();
    EXPECT_EQ(driver->writePower("7", right, &comm), 0);
    host::PowerInfo fingerOnly = fullRight();
    fingerOnly.card = fingerOnly.fullCard = "";
    EXPECT_EQ(driver->deletePower("7", fingerOnly, &comm), 0);
    auto rows = rowsOf("card-right");
    ASSERT_THAT(rows, SizeIs(1));
    EXPECT_EQ(rows.front().integer(2), 0x1FF);
}

TEST_F(Rights, ASiteMayKeepNoCardRightRows) {
    startWith("", "maintain-card-right=0");
    host::PowerInfo right = fullRight();
    EXPECT_EQ(driver->writePower("7", right, &comm), 0);
    EXPECT_EQ(driver->resetPowers("7", &comm), 0);
    EXPECT_THAT(rowsOf("card-right"), IsEmpty());
}

TEST(RightMode, IsTheControllersAndElseTwo) {
    host::DRController controller;
    EXPECT_EQ(CDoorQ7::getRightMode(nullptr), 2);
    EXPECT_EQ(CDoorQ7::getRightMode(&controller), 2);
    controller.attributes["rightMode"] = "";
    EXPECT_EQ(CDoorQ7::getRightMode(&controller), 2);
    controller.attributes["rightMode"] = "1";
    EXPECT_EQ(CDoorQ7::getRightMode(&controller), 1);
}

} // namespace
} // namespace Q7
