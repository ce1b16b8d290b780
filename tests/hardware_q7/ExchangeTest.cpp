#include "hardware_q7/protocol/Request.h"
#include "tests/hardware_q7/DriverFixture.h"

#include <future>

namespace Q7 {
namespace {

using test::answerFrame;
using test::bytes;
using test::Frame;
using test::hex;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

class Exchange : public DriverFixture {
protected:
    Exchange() { start(); }

    MsgPtr searchRequest() {
        MsgPtr request = driver->allocMsg();
        putBody(initRequestHeader(request->data, anyTarget, ControllerCommand::search), {});
        return request;
    }

    // The code of a waiting request, which has an answer exactly when it is 0.
    int exchange(int timeout, int retries = 0) {
        int code = -99;
        answer = driver->sendRequest(*searchRequest(), &code, timeout, &comm, retries);
        EXPECT_EQ(answer != nullptr, code == 0);
        return code;
    }

    MsgPtr answer;
};

TEST_F(Exchange, ARequestCarriesTheSecondSequenceNumberAndTheSitesPassword) {
    start("dev-op-password=s3cret\noperator-key=00000104\nscramble-table=FEDCBA9876543210");
    ASSERT_EQ(driver->openDoor("7", 1, 3, &comm), 0);

    // "cret" is 74657263 -> 8b9a8d9c -> 8b9a8c98 -> b9a8c988
    EXPECT_EQ(hex(controller.takeRequests().at(0)), "55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 ff ff "
                                                    "73 33 88 c9 a8 b9 ff ff 02 00 10 00 00 04 01 00 00 00 15");
    EXPECT_THAT(site.hostLog(), AllOf(Not(HasSubstr("s3cret")), Not(HasSubstr("00000104")), Not(HasSubstr("FEDCBA"))));
}

TEST_F(Exchange, SilenceIsRetriedWithTheSameFrame) {
    controller.script(std::vector(3, Controller::silence()));
    EXPECT_EQ(exchange(shortWait, 2), 1027);
    const auto requests = controller.takeRequests();
    EXPECT_EQ(requests, std::vector(3, requests.at(0)));

    controller.script({Controller::silence()});
    EXPECT_EQ(exchange(shortWait, 1000), 0);
}

TEST_F(Exchange, AnErrorFrameOrAFailedSendIsNotRetried) {
    controller.script({Controller::errorFrame()});
    EXPECT_EQ(exchange(longWait, 2), 1028);
    EXPECT_EQ(controller.takeRequests().size(), 1U);

    comm.sendsToFail = 1;
    EXPECT_EQ(exchange(longWait, 2), WatchedCommunicator::sendFailure);
    EXPECT_EQ(controller.takeRequests().size(), 0U);
}

TEST_F(Exchange, WithoutACommunicatorTheDefaultOneServes) {
    const MsgPtr request = searchRequest();
    std::vector<MsgPtr> answers;
    int code = 0;
    EXPECT_FALSE(driver->sendRequest(*request, &code, longWait, nullptr, 1));
    EXPECT_EQ(code, 1024);
    EXPECT_EQ(driver->sendRequest(*request, nullptr), 1024);
    EXPECT_EQ(driver->sendRequest(answers, *request, longWait, nullptr), 1024);

    driver->setDefaultCommunicator(&comm);
    EXPECT_TRUE(driver->sendRequest(*request, nullptr, longWait, nullptr, 0));
}

TEST_F(Exchange, BrokenFramesAreSkippedSilently) {
    Frame badChecksum = answerFrame(0x03, 1, bytes("01"));
    ++badChecksum.back();
    // Its missing end is what the frame before it has left in the buffer.
    Frame cutShort = answerFrame(0x03, 1, bytes("02"));
    cutShort.pop_back();
    controller.script(
        {Controller::frames({badChecksum, cutShort, {}, Frame(3000, 0xAA), answerFrame(0x03, 1, bytes("03"))})});

    ASSERT_EQ(exchange(longWait), 0);
    EXPECT_EQ(hex(ControllerFrame{answer->bytes()}.body()), "03");
    EXPECT_THAT(site.hostLog(), Not(HasSubstr("cmd=")));
}

TEST_F(Exchange, AnAnswerToAnotherCommandIsLoggedAndAnySequenceNumberAccepted) {
    controller.script({Controller::frames({answerFrame(0x11, 1, {}, 9), answerFrame(0x03, 1, {}, 0xFFFF)})});
    EXPECT_EQ(exchange(longWait), 0);
    EXPECT_THAT(site.hostLog(), AllOf(HasSubstr("接收到其它消息的返回包,期待cmd=3,seq=0, 返回消息的cmd=17,seq=9\r\n"),
                                      HasSubstr("msg from door controller is ignored for fixing cmd mismatch")));
}

TEST_F(Exchange, AnExpectedSequenceNumberSortsOutAnswersAndErrors) {
    controller.script(
        {Controller::frames({answerFrame(0x03, 1, {}, 4), answerFrame(0xFF, 0, {}, 4), answerFrame(0x03, 7, {}, 5),
                             answerFrame(0x00, 1, {}, 6), answerFrame(0xFF, 0, {}, 6)})});
    ASSERT_EQ(driver->sendRequest(*searchRequest(), &comm), 0);

    MsgBuffer buffer;
    ASSERT_EQ(driver->expectRecv(comm, buffer, longWait, ControllerCommand::search, 5), 0);
    EXPECT_EQ(buffer.data[29], 7);
    EXPECT_EQ(driver->expectRecv(comm, buffer, longWait, ControllerCommand::error, 6), 1028);
}

TEST_F(Exchange, ALateAnswerDoesNotCountForTheNextRequest) {
    controller.script({Controller::lateAnswer(), Controller::errorFrame()});
    EXPECT_EQ(exchange(shortWait), 1027);
    controller.sendLateAnswers();
    EXPECT_EQ(exchange(longWait), 1028);
}

TEST_F(Exchange, UnrelatedFramesProlongTheWaitToTenTimeOutsAtMost) {
    using namespace std::chrono_literals;
    const auto start = std::chrono::steady_clock::now();
    const auto waited = [&] { return std::chrono::steady_clock::now() - start; };
    int framesLeft = 500'000;
    controller.script({Controller::silence()});
    comm.beforeReceive = [&] {
        if (waited() < 5s && --framesLeft > 0)
            controller.send(answerFrame(0x11));
    };

    EXPECT_EQ(exchange(shortWait), 1027);
    EXPECT_GE(waited(), 200ms);
    EXPECT_LT(waited(), 5s);
    EXPECT_GT(framesLeft, 0);
}

TEST_F(Exchange, CollectingEndsWithSilenceOrAfterItsSeconds) {
    std::vector<MsgPtr> answers;
    controller.script({Controller::silence()});
    EXPECT_EQ(driver->sendRequest(answers, *searchRequest(), shortWait, &comm), 0);
    EXPECT_TRUE(answers.empty());

    controller.script({Controller::frames(std::vector(5, answerFrame(0x03)))});
    platform::setClock(test::saturdayMorning);
    comm.beforeReceive = [] { platform::setClock(platform::now() + std::chrono::seconds{400}); };
    EXPECT_EQ(driver->sendRequest(answers, *searchRequest(), 1000, &comm), 0);
    EXPECT_EQ(answers.size(), 3U);

    comm.sendsToFail = 1;
    EXPECT_EQ(driver->sendRequest(answers, *searchRequest(), longWait, &comm), WatchedCommunicator::sendFailure);
}

TEST_F(Exchange, ThreadsThatShareACommunicatorGetTheirOwnAnswers) {
    const auto exchangeMany = [this] {
        for (int count = 0; count < 100; ++count) {
            const MsgPtr request = searchRequest();
            const MsgPtr own = driver->sendRequest(*request, nullptr, longWait, &comm, 0);
            if (!own || ControllerFrame{own->data}.sequence() != ControllerFrame{request->data}.sequence())
                return false;
        }
        return true;
    };
    std::array<std::future<bool>, 4> threads;
    for (auto& thread : threads)
        thread = std::async(std::launch::async, exchangeMany);
    for (auto& thread : threads)
        EXPECT_TRUE(thread.get());
}

} // namespace
} // namespace Q7
