#include "hardware_q7/LoadTimeSettings.h"
#include "host/Log.h"
#include "host/MessageBox.h"
#include "tests/hardware_q7/RightsFixture.h"

namespace Q7 {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

class RightFrames : public RightsFixture {
protected:
    RightFrames() { startWith("", "enable-expire-state=1"); }
};

TEST_F(RightFrames, AWrittenRightCarriesItsTimesReadersCountAndFlagsAndWhatIsKnownOfItsHolder) {
    platform::setClock(test::saturdayMorning);
    addBarredHolderOfLostCard("54321");
    host::people::addMan(
        {.id = 21, .kind = "2", .type = "0", .name = "张三丰ab", .blacklist = 0, .staffNumber = "S21", .idNumber = ""});

    host::PowerInfo plain = rightOf("12345");
    plain.startTime = "2024-03-05 07:08:09";
    plain.endTime = "2025-12-31 23:59:59";
    plain.timeZones = {0x0105, 0, 0, 0};
    plain.readerMask = 0x102;
    plain.remainCount = 7;
    plain.antiback = 1;
    plain.parcel = 1;
    plain.userFlag3 = 1;
    plain.rightByte = 0xAB;
    plain.rightBits = 5;

    // Barred, with a lost card outside its validity: no readers at all, whatever the right says.
    host::PowerInfo barred = rightOf("54321");
    barred.readerMask = 0x102;

    // Right mode 1 names the holder in place of the times; a 20-digit card is two words and a long card.
    host::PowerInfo named = rightOf("12345678901234567890");
    named.staffNumber = "S21";

    const std::vector<std::tuple<std::string, host::PowerInfo, std::string>> cases{
        {"7", plain,
         "12 00 00 1c 00 00 00 00 39 30 00 00 65 30 04 39 9f 33 7d bf 05 02 07 00 e2 80 d5 02 01 00 00 00 bf"},
        {"7", barred,
         "12 00 00 1c 00 00 00 00 31 d4 00 00 21 30 00 00 9f c7 7d bf 00 00 00 00 18 00 00 30 00 00 00 00 6e"},
        {"9", named,
         "12 00 00 1c d2 02 96 49 d2 02 96 49 d5 c5 c8 fd b7 e1 61 62 00 ff 00 00 01 00 00 00 00 00 00 00 4e"},
    };
    for (const auto& [board, right, frame] : cases) {
        EXPECT_EQ(driver->writePower(board, right, &comm), 0) << frame;
        EXPECT_THAT(controller.takeCommands(), ElementsAre(frame));
    }
    EXPECT_EQ(comm.lastTimeout, 1000);
}

TEST_F(RightFrames, TheReadersOfABarredHolderAreThoseSetAtTheFirstWrite) {
    site.write("config/static.ini", "[card]\nenable-expire-state=1\n[q7]\nblack-force-reader=3\n");
    EXPECT_EQ(driver->writePower("7", rightOf("12345"), &comm), 0);
    site.write("config/static.ini", "[card]\nenable-expire-state=1\n[q7]\nblack-force-reader=5\n");
    addBarredHolderOfLostCard("54321");
    EXPECT_EQ(driver->writePower("7", rightOf("54321"), &comm), 0);
    EXPECT_EQ(controller.takeCommands().back(),
              "12 00 00 1c 00 00 00 00 31 d4 00 00 21 30 00 00 9f c7 7d bf 00 03 00 00 18 00 00 30 00 00 00 00 71");
}

TEST_F(RightFrames, OnlyWritesScrambleTheirCardWords) {
    startWith("code=32\nscramble-table=FEDCBA9876543210");
    host::PowerInfo right = rightOf("305419896");
    EXPECT_EQ(driver->writePower("7", right, &comm), 0);
    EXPECT_EQ(driver->deletePower("7", right, &comm), 0);
    EXPECT_THAT(controller.takeCommands(),
                ElementsAre("12 00 00 1c df ff ff ff a7 a9 cb ed 21 30 00 00 9f c7 7d bf 00 ff 00 00 00 00 00 00 00 00 "
                            "00 00 04",
                            "14 00 00 10 00 00 00 00 78 56 34 12 ff 00 00 00 00 00 00 00 37"));
}

TEST_F(RightFrames, DeleteReadAndClearCarryTheirKeysAndWaitTheirTimes) {
    host::PowerInfo right = rightOf("12345");
    right.readerMask = 0x102;
    const std::vector<std::tuple<std::function<int()>, std::string, int>> cases{
        {[&] { return driver->deletePower("7", right, &comm); },
         "14 00 00 10 00 00 00 00 39 30 00 00 02 01 00 00 00 00 00 00 90", 1000},
        {[&] { return driver->readPower("7", -1, right, &comm); },
         "34 00 00 10 01 00 00 00 ff ff ff ff 00 00 00 00 39 30 00 00 aa", 2000},
        {[&] { return driver->readPower("7", 5, right, &comm); },
         "34 00 00 10 05 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 4a", 2000},
        {[&] { return driver->resetPowers("7", &comm); }, "18 00 00 00 18", 6000},
        {[&] { return driver->resetFinger("7", &comm); }, "2e 00 00 00 2e", 6000},
    };
    for (const auto& [call, frame, timeout] : cases) {
        EXPECT_EQ(call(), 0) << frame;
        EXPECT_THAT(controller.takeCommands(), ElementsAre(frame));
        EXPECT_EQ(comm.lastTimeout, timeout) << frame;
    }
}

TEST_F(RightFrames, WritesAndDeletesAreSentAgainAfterSilenceAndReadsAndClearsAreNot) {
    startWith("retry-times=2", "msg-timeouts=5");
    host::PowerInfo right = rightOf("12345");
    const std::vector<std::pair<std::function<int()>, std::size_t>> cases{
        {[&] { return driver->writePower("9", right, &comm); }, 3},
        {[&] { return driver->deletePower("9", right, &comm); }, 3},
        {[&] { return driver->readPower("9", -1, right, &comm); }, 1},
        {[&] { return driver->resetPowers("9", &comm); }, 1},
    };
    for (const auto& [call, sends] : cases) {
        controller.script(std::vector(3, Controller::silence()));
        EXPECT_EQ(call(), -1);
        EXPECT_EQ(controller.takeRequests().size(), sends);
    }
}

TEST_F(RightFrames, ARightIsReadFromTheAnswerAlsoWhenTheControllerSaysItFailed) {
    const test::Frame record = test::bytes("00 00 00 00 39 30 00 00 65 30 04 39 9f 33 7d bf 05 02 07 00 "
                                           "80 00 00 e8 01 00 00 00");
    struct Case {
        int index;
        test::Frame body;
        std::uint8_t result;
        int code;
        std::uint64_t readers;
        std::uint16_t zone;
        const char* staffNumber; // the position, where it is not the one asked for
    };
    const std::vector<Case> cases{
        {-1, test::join({test::bytes("05 00 00 00"), record}), 1, 0, 0x102, 0x0105, "5"},
        {5, test::join({test::bytes("05 00 00 00"), record}), 0, -1, 0x102, 0x0105, ""},
        {5, test::join({test::bytes("06 00 00 00"), test::Frame(record.begin(), record.end() - 4)}), 1, 0, 0x02, 0x05,
         "6"},
    };
    for (const Case& c : cases) {
        controller.script({Controller::answer(c.result, c.body)});
        host::PowerInfo right = rightOf("12345");
        EXPECT_EQ(driver->readPower("7", c.index, right, &comm), c.code);
        EXPECT_EQ(right.fullCard, "0000012345");
        EXPECT_EQ(right.startTime, "2024-03-05 07:08:08");
        EXPECT_EQ(right.endTime, "2025-12-31 23:59:58");
        EXPECT_EQ(right.remainCount, 7);
        EXPECT_EQ(right.remainCountText, "7");
        EXPECT_EQ(right.area, 2);
        EXPECT_EQ(right.type, 14);
        EXPECT_EQ(right.readerMask, c.readers);
        EXPECT_THAT(right.timeZones, testing::Each(c.zone));
        EXPECT_EQ(right.staffNumber, c.staffNumber);
    }
    controller.takeRequests();

    host::PowerInfo noCard;
    EXPECT_EQ(driver->readPower("7", -1, noCard, &comm), -1);
    EXPECT_EQ(driver->readPower("unknown", 1, noCard, &comm), -1);
    EXPECT_THAT(controller.takeRequests(), IsEmpty());
}

class Fingerprints : public RightFrames {
protected:
    Fingerprints() {
        host::people::addMan(
            {.id = 30, .kind = "3", .type = "1", .name = "王五", .blacklist = 0, .staffNumber = "S30", .idNumber = ""});
        host::people::grantRight(30, "func", host::rightToWriteFingers);
        host::people::setFinger(30, 5, fingerText);
    }

    static std::string templateHex() {
        std::string text;
        for (int i = 0; i < 498; ++i)
            text += platform::formatText("%02X", i % 256);
        return text;
    }

    // The body of a fingerprint frame for id 5, the template bytes counting up from 0.
    static std::string fingerFrame(std::uint8_t command) {
        test::Frame frame = test::bytes("00 02 08 00 00 00 00 05 00 00 00");
        frame.insert(frame.begin(), command);
        for (int i = 0; i < 498; ++i)
            frame.push_back(static_cast<std::uint8_t>(i));
        frame.resize(frame.size() + 14);
        frame.push_back(test::byteSum(frame));
        return test::hex(frame);
    }

    const std::string fingerText = templateHex();
};

TEST_F(Fingerprints, AFingerprintGoesFirstWithACompanionCardThatHasTheRight) {
    host::PowerInfo right = rightOf("12345");
    right.staffNumber = "S30";
    EXPECT_EQ(driver->writePower("7", right, &comm), 0);
    // The fingerprint's card is 10000005, 0x989685.
    EXPECT_THAT(controller.takeCommands(),
                ElementsAre(fingerFrame(0x2A),
                            "12 00 00 1c 00 00 00 00 85 96 98 00 21 30 00 00 9f c7 7d bf 00 ff 00 00 00 00 00 10 00 00 "
                            "00 00 e3",
                            "12 00 00 1c 00 00 00 00 39 30 00 00 21 30 00 00 9f c7 7d bf 00 ff 00 00 00 00 00 10 00 00 "
                            "00 00 99"));
    EXPECT_THAT(host::people::systemCards(),
                ElementsAre(host::people::SystemCard{"0010000005", 1, "指纹对应卡", 1, ""}));
    EXPECT_THAT(host::people::issuedCards(),
                ElementsAre(host::people::CardIssue{"0010000005", 30, "王五", "2024-01-01 00:00:00",
                                                    "2099-12-31 23:59:59", 1, 3}));
    EXPECT_THAT(site.hostLog(), AllOf(HasSubstr("writeFinger_i下发指纹到控制板=7,manId=30,fingerInfo长度=996"),
                                      Not(HasSubstr(fingerText.substr(0, 40)))));

    EXPECT_EQ(driver->deletePower("7", right, &comm), 0);
    EXPECT_THAT(controller.takeCommands(),
                ElementsAre(fingerFrame(0x2C), "14 00 00 10 00 00 00 00 85 96 98 00 ff 00 00 00 00 00 00 00 d6",
                            "14 00 00 10 00 00 00 00 39 30 00 00 ff 00 00 00 00 00 00 00 8c"));
    EXPECT_EQ(host::people::issuedCards().back().person, 0);
}

TEST_F(Fingerprints, APersonWithoutACardIsWrittenAsTheFingerprintsCard) {
    host::PowerInfo right = rightOf("");
    right.staffNumber = "S30";
    EXPECT_EQ(driver->writePower("7", right, &comm), 0);
    EXPECT_THAT(controller.takeCommands(),
                ElementsAre(fingerFrame(0x2A), "12 00 00 1c 00 00 00 00 85 96 98 00 21 30 00 00 9f c7 7d bf 00 ff 00 "
                                               "00 00 00 00 10 00 00 00 00 e3"));
}

TEST_F(Fingerprints, TheFingerprintOffsetAndTheCardRightRowsFollowTheSettingsOfTheModulesLoad) {
    readLoadTimeSettings();
    site.write("config/static.ini", "[kq-man]\nallocFinger-indev-offset=5\n[card]\nmaintain-card-right=0\n");
    host::PowerInfo right = rightOf("");
    right.staffNumber = "S30";
    EXPECT_EQ(driver->writePower("7", right, &comm), 0);
    EXPECT_THAT(controller.takeCommands(),
                ElementsAre(fingerFrame(0x2A), "12 00 00 1c 00 00 00 00 85 96 98 00 21 30 00 00 9f c7 7d bf 00 ff 00 "
                                               "00 00 00 00 10 00 00 00 00 e3"));
    EXPECT_THAT(rowsOf("card-right"), Not(IsEmpty()));
}

TEST_F(Fingerprints, NoFingerprintIsSentWithoutAWholeTemplateTheHostsRightOrTheControllersSupport) {
    const auto addPerson = [](int id, const std::string& staffNumber, const std::string& finger, bool mayWrite) {
        host::people::addMan({.id = id,
                              .kind = "3",
                              .type = "1",
                              .name = "钱七",
                              .blacklist = 0,
                              .staffNumber = staffNumber,
                              .idNumber = ""});
        host::people::setFinger(id, id, finger);
        if (mayWrite)
            host::people::grantRight(id, "func", host::rightToWriteFingers);
    };
    addPerson(31, "S31", fingerText, false);
    addPerson(32, "S32", fingerText.substr(1), true);
    addPerson(33, "S33", "G" + fingerText.substr(1), true);

    const std::vector<std::pair<std::string, std::string>> cases{
        {"S31", "7"}, // no right to write fingerprints
        {"S32", "7"}, // 995 characters
        {"S33", "7"}, // no hexadecimal text
        {"S30", "9"}, // a controller without fingerprints
    };
    for (const auto& [staffNumber, board] : cases) {
        host::PowerInfo right = rightOf("12345");
        right.staffNumber = staffNumber;
        EXPECT_EQ(driver->writePower(board, right, &comm), 0);
        EXPECT_EQ(controller.takeRequests().size(), 1U) << staffNumber;
    }
    EXPECT_THAT(host::people::issuedCards(), IsEmpty());
}

TEST_F(Fingerprints, AFailedFingerprintStillLeavesTheRightWritten) {
    host::PowerInfo right = rightOf("12345");
    right.staffNumber = "S30";
    controller.script({Controller::errorFrame()});
    EXPECT_EQ(driver->writePower("7", right, &comm), 0);
    EXPECT_EQ(controller.takeRequests().size(), 2U);
    EXPECT_THAT(host::people::issuedCards(), IsEmpty());
}

TEST_F(RightFrames, APersonWithAnIdCardAndWithoutTheHostsRightGetsNothingWithSuccess) {
    host::people::addMan({.id = 40,
                          .kind = "1",
                          .type = "0",
                          .name = "赵六",
                          .blacklist = 0,
                          .staffNumber = "",
                          .idNumber = "11010519491231002X"});
    const host::PowerInfo right = rightOf("11010519491231002X");
    EXPECT_EQ(driver->writePower("7", right, &comm), 0);
    EXPECT_THAT(controller.takeRequests(), IsEmpty());

    host::people::grantRight(40, "func", host::rightToWriteIdCards);
    EXPECT_EQ(driver->writePower("7", right, &comm), 0);
    EXPECT_THAT(controller.takeCommands(),
                ElementsAre("12 00 00 1c d7 01 a8 00 1a 97 47 1d 21 30 00 00 9f c7 7d bf 00 ff 00 00 00 00 00 00 00 00 "
                            "00 00 b5"));
}

} // namespace
} // namespace Q7
