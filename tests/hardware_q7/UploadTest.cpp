#include "hardware_q7/protocol/DeviceRightRecord.h"
#include "hardware_q7/protocol/RightStoreImage.h"
#include "hardware_q7/protocol/StoreLayout.h"
#include "host/PowerInfo.h"
#include "host/ThreadPool.h"
#include "tests/hardware_q7/DriverFixture.h"
#include "tests/support/SearchAnswers.h"
#include "tests/support/StoredRights.h"
#include "tests/support/Wait.h"

namespace Q7 {
namespace {

using test::Frame;
using test::StoredRights;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr std::size_t eepromBytes = 256 << 10;
constexpr std::size_t flashBytes = 16 << 20;

DeviceRightRecord rightOf(std::uint32_t card) {
    DeviceRightRecord right;
    right.setCard({0, card});
    right.setReaders(0x03);
    right.setWord16(DeviceRightRecord::remainCountAt, 65535);
    return right;
}

Frame bytesOf(const DeviceRightRecord& right) {
    return {right.bytes().begin(), right.bytes().end()};
}

// The kind word of an upload block, as fromCommand shows the frame.
bool isBlockOf(const std::string& command, const char* kind) {
    return command.starts_with("22 00 02 08") && command.substr(24, 11) == kind;
}

class Upload : public DriverFixture {
protected:
    explicit Upload(const std::string& settings = "debug-enabled=1") {
        site.write("config/controllers.ini", "[7]\naddress=" + controller.address() + "\nright-mode=2\n");
        start(settings);
        controller.describeAs(test::storeDescription(0));
    }

    int option(const std::string& value, const std::string& name = "fullMode") {
        return driver->setOption("7", name, value, "", 0, &comm);
    }

    // As the right writing does while the board is in full-upload mode.
    static int place(std::uint32_t card) {
        const DeviceRightRecord right = rightOf(card);
        ExchangeMaps maps;
        maps.integers["rightMode"] = 2;
        maps.blocks["r"] = right.bytes();
        return CDoorQ7::doExchange(maps, 2, "7");
    }

    // Commits and waits for the upload to end.
    std::shared_ptr<const host::JobState> commit() {
        const std::size_t before = host::recentJobs().size();
        EXPECT_EQ(option("commit"), 0);
        std::shared_ptr<const host::JobState> job = host::recentJobs().back();
        EXPECT_TRUE(before < 16 ? host::recentJobs().size() == before + 1 : true);
        EXPECT_TRUE(test::eventually([&] { return job->isFinished(); }));
        return job;
    }

    static ExchangeMaps block(int type, int number) {
        ExchangeMaps maps;
        maps.integers = {{"rightMode", 2}, {"type", type}, {"block", number}};
        EXPECT_EQ(CDoorQ7::doExchange(maps, 4, "7"), 0);
        return maps;
    }
};

TEST_F(Upload, TheControllerGetsAStoreInWhichItsFirmwareFindsEveryRight) {
    ASSERT_EQ(option("start"), 0);
    EXPECT_TRUE(driver->isInFullMode("7"));
    EXPECT_FALSE(driver->isInFullMode("8"));

    // 600 rights, and 147 more in bucket 3, so that one of them goes to a tank.
    std::vector<std::uint32_t> cards;
    for (std::uint32_t card = 100'000; cards.size() < 600; ++card)
        if (StoredRights::hash(0, card) % 500 != 3)
            cards.push_back(card);
    for (std::uint32_t card = 1; cards.size() < 747; ++card)
        if (StoredRights::hash(0, card) % 500 == 3)
            cards.push_back(card);
    for (const std::uint32_t card : cards)
        ASSERT_EQ(place(card), 0);
    EXPECT_THAT(site.read("devInfo/debug-7-appendRight.log"),
                testing::EndsWith(platform::formatText(",low=%010u,storeId=2,address=0x%08X\r\n", cards.back(),
                                                       (204 + StoredRights::hash(0, cards.back()) % 308) * 512)));

    ASSERT_EQ(option("stop"), 0);
    EXPECT_FALSE(driver->isInFullMode("7"));
    const std::string eepromFile = site.read("devInfo/upload-eeprom-7.bin");
    const std::string flashFile = site.read("devInfo/upload-flash-7.bin");
    ASSERT_EQ(std::tuple(eepromFile.size(), flashFile.size()), std::tuple(eepromBytes, flashBytes));
    EXPECT_THAT(site.hostLog(), HasSubstr("stat info=> ok=747(其中在eeprom=1), fail=0, rightcnt=747"));
    EXPECT_THAT(controller.takeCommands(), testing::ElementsAre("02 00 00 00 02"));

    const auto job = commit();
    const std::vector<std::string> commands = controller.takeCommands();
    ASSERT_FALSE(commands.empty());
    EXPECT_THAT(commands.front(), StartsWith("22 00 02 08 00 00 00 00 01 00 00 01 55 55 55 55 55 55 00"));
    EXPECT_EQ(commands.back(), "42 00 00 00 42");
    EXPECT_EQ(std::ranges::count_if(commands, [](const auto& sent) { return isBlockOf(sent, "01 00 00 01"); }),
              3 + 146 + 1)
        << "the head, the bitmap and one tank";
    std::map<std::uint32_t, std::uint32_t> perBucket;
    for (const std::uint32_t card : cards)
        ++perBucket[StoredRights::hash(0, card) % 500];
    std::ptrdiff_t flashBlocks = 0;
    for (const auto& [bucket, count] : perBucket)
        flashBlocks += (std::min(count, 146U) * 28 - 1) / 512 + 1;
    EXPECT_EQ(std::ranges::count_if(commands, [](const auto& sent) { return isBlockOf(sent, "02 00 00 01"); }),
              flashBlocks);
    EXPECT_EQ(controller.restartCount(), 1);

    const Frame eeprom = controller.eeprom();
    const Frame flash = controller.flash();
    EXPECT_EQ(test::text(eepromFile), eeprom) << "what was left out holds nothing";
    EXPECT_EQ(test::text(flashFile), flash);
    const StoredRights stored{eeprom, flash};
    EXPECT_EQ(stored.rightCount(), cards.size());
    for (const std::uint32_t card : cards)
        ASSERT_EQ(stored.find(0, card), bytesOf(rightOf(card))) << card;
    EXPECT_EQ(stored.find(0, 99'999), std::nullopt);

    EXPECT_EQ(job->name(), "全量上传控制器7-重新启动(1/1)");
    EXPECT_EQ(job->attribute("percent"), "99%");
    EXPECT_EQ(job->attribute("left-out"), "0");
    std::string firstSlot;
    for (std::size_t at = 4096; at < 4096 + 28; ++at)
        firstSlot += platform::formatText("%02X", flash[at]);
    EXPECT_THAT(site.read("devInfo/debug-7-flashUploadCmd.log"),
                HasSubstr("flashUpload address=0x00001000, ret=0\r\n" + firstSlot));
}

TEST_F(Upload, AWriteInFullModeGoesIntoTheImageAndSendsNothing) {
    host::PowerInfo right;
    right.card = right.fullCard = "4660";
    right.startTime = "2024-01-01 00:00:00";
    right.endTime = "2099-12-31 23:59:59";
    right.readerMask = 0x0F;
    ASSERT_EQ(option("start"), 0);
    EXPECT_EQ(driver->writePower("7", right, &comm), 0);
    EXPECT_THAT(controller.takeCommands(), testing::ElementsAre("02 00 00 00 02"));
    ASSERT_EQ(option("stop"), 0);

    const Frame eeprom = test::text(site.read("devInfo/upload-eeprom-7.bin"));
    const Frame flash = test::text(site.read("devInfo/upload-flash-7.bin"));
    const auto slot = StoredRights{eeprom, flash}.find(0, 4660);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->at(17), 0x0F);

    EXPECT_EQ(driver->writePower("7", right, &comm), 0);
    EXPECT_THAT(controller.takeCommands(), testing::ElementsAre(StartsWith("12 00 00 1c 00 00 00 00 34 12 00 00")));
}

TEST_F(Upload, TheStagesGiveTheBlockRangesAndOnlyTheBlocksThatHoldRights) {
    ASSERT_EQ(option("start"), 0);
    ExchangeMaps ranges;
    ranges.integers["rightMode"] = 2;
    EXPECT_EQ(CDoorQ7::doExchange(ranges, 3, "7"), 0);
    EXPECT_EQ(
        ranges.integers,
        (std::map<std::string, int, std::less<>>{
            {"eeprom-start", 0}, {"eeprom-stop", 512}, {"flash-start", 0}, {"flash-stop", 32768}, {"rightMode", 2}}));

    std::uint32_t card = 1;
    while (StoredRights::hash(0, card) % 500 != 0)
        ++card;
    ASSERT_EQ(place(card), 0);
    EXPECT_THAT(test::hex(block(1, 0).blocks["data"]), StartsWith("55 55 55 55 55 55 00"));
    EXPECT_TRUE(block(1, 3).blocks["data"].empty());
    const Bytes sector = block(2, 8).blocks["data"];
    ASSERT_EQ(sector.size(), 512U);
    EXPECT_EQ(Frame(sector.begin(), sector.begin() + 28), bytesOf(rightOf(card)));
    EXPECT_TRUE(block(2, 9).blocks["data"].empty());
    EXPECT_TRUE(block(2, 32768).blocks["data"].empty());

    ExchangeMaps other = block(1, 0);
    other.integers["type"] = 3;
    const auto before = other.blocks["data"];
    EXPECT_EQ(CDoorQ7::doExchange(other, 4, "7"), 0);
    EXPECT_EQ(other.blocks["data"].data(), before.data()) << "another type leaves the data as it was";
}

TEST_F(Upload, ARunInformationOfFewerThan500BytesIsRefused) {
    for (const auto& [size, result] : {std::pair{std::size_t{499}, -1}, {500, 0}}) {
        controller.describeAs(test::storeDescription(0, 2, true, size));
        EXPECT_EQ(option("start"), result) << size;
        EXPECT_EQ(driver->isInFullMode("7"), result == 0);
    }
    EXPECT_EQ(test::countOf("批量操作软件版本比控制器版本新且不兼容", site.hostLog()), 1);
}

TEST_F(Upload, WithoutARightModeNoStageDoesAnything) {
    ExchangeMaps fifth;
    fifth.integers["rightMode"] = 4;
    EXPECT_EQ(CDoorQ7::doExchange(fifth, 5, "7"), 0);
    EXPECT_EQ(std::tuple(storeLayout::rightMode(), storeLayout::recordSize()), std::tuple(4, 8U));

    for (int stage = 0; stage <= 5; ++stage) {
        ExchangeMaps maps;
        maps.integers["type"] = 1;
        EXPECT_EQ(CDoorQ7::doExchange(maps, stage, "7"), -1) << stage;
        EXPECT_FALSE(maps.blocks.contains("data"));
    }
    EXPECT_EQ(std::tuple(storeLayout::rightMode(), storeLayout::recordSize()), std::tuple(4, 8U));
    EXPECT_TRUE(controller.takeRequests().empty());
    EXPECT_FALSE(std::filesystem::exists("devInfo"));
}

TEST_F(Upload, AFailedStartClosesTheModeAndLeavesNothingToCommit) {
    const std::vector<std::pair<Frame, const char*>> failures{
        {test::storeDescription(3), "批量操作不支持设备的存储类型3，snId=7"},
        {test::storeDescription(0, 0), "批量操作不支持设备的权限模式，snId=7"},
        {{}, "批量操作前获取设备配置操作失败，snId=7"},
    };
    for (const auto& [description, logged] : failures) {
        controller.describeAs(test::storeDescription(0));
        ASSERT_EQ(option("start"), 0);
        ASSERT_EQ(place(1), 0);

        controller.describeAs(description);
        EXPECT_EQ(option("start"), -1);
        EXPECT_THAT(site.hostLog(), HasSubstr(logged));
        EXPECT_FALSE(driver->isInFullMode("7"));
        EXPECT_EQ(place(2), -1);
        EXPECT_EQ(option("stop"), -1);
        EXPECT_EQ(option("commit"), -1);
    }
    EXPECT_THAT(controller.takeCommands(), testing::Each("02 00 00 00 02"));
    EXPECT_EQ(driver->setOption("never prepared", "fullMode", "commit", "", 0, &comm), -1);
}

TEST_F(Upload, AnotherControllersBatchDuringThePreparationLeavesTheImageItsOwnSlotSize) {
    // Mode 3 has slots of 4 bytes; this controller's mode 2 has slots of 28.
    controller.script({[&](const Frame& request) {
        ExchangeMaps other;
        other.integers["rightMode"] = 3;
        CDoorQ7::doExchange(other, 5, "8");
        return Controller::answer(1, test::storeDescription(0))(request);
    }});
    ASSERT_EQ(option("start"), 0);
    ASSERT_EQ(storeLayout::recordSize(), 4U) << "the other call came between";
    ASSERT_EQ(place(77), 0);
    ASSERT_EQ(option("stop"), 0);

    const Frame eeprom = test::text(site.read("devInfo/upload-eeprom-7.bin"));
    const Frame flash = test::text(site.read("devInfo/upload-flash-7.bin"));
    EXPECT_EQ(StoredRights(eeprom, flash).find(0, 77), bytesOf(rightOf(77)));
    EXPECT_EQ(test::hex(Bytes{eeprom}.subspan(512 + 900, 4)), "d0 32 01 00") << "146 x 500 + 18 x 308 slots";
}

TEST_F(Upload, AnImageThatCannotBeSavedFailsTheStopYetTheOtherIsSaved) {
    ASSERT_EQ(option("start"), 0);
    std::filesystem::create_directories("devInfo/upload-eeprom-7.bin");
    EXPECT_EQ(option("stop"), -1);
    EXPECT_THAT(site.hostLog(), HasSubstr("保存设备的权限映像文件失败，snId=7"));
    EXPECT_EQ(site.read("devInfo/upload-flash-7.bin").size(), flashBytes);
}

TEST_F(Upload, AnUploadWhoseImageWasDiscardedWhileItWaitedSendsNothing) {
    ASSERT_EQ(option("start"), 0);
    ASSERT_EQ(option("stop"), 0);
    // While the first upload runs, a second is committed and the image is then discarded, as a failed start does.
    controller.script({[&](const Frame& request) {
        EXPECT_EQ(option("commit"), 0);
        getRightStore("7").discard();
        return Controller::answer()(request);
    }});
    const std::size_t before = host::recentJobs().size();
    ASSERT_EQ(option("commit"), 0);
    ASSERT_TRUE(test::eventually([&] { return host::recentJobs().size() == before + 2; }));
    const std::shared_ptr<const host::JobState> second = host::recentJobs().back();
    ASSERT_TRUE(test::eventually([&] { return second->isFinished(); }));

    EXPECT_EQ(host::recentJobs()[before]->attribute("result"), "0");
    EXPECT_EQ(second->attribute("result"), "-1");
    EXPECT_EQ(controller.takeCommands().back(), "42 00 00 00 42") << "nothing after the first upload's restart";
    EXPECT_EQ(controller.restartCount(), 1);
    EXPECT_EQ(test::countOf("没有准备好的权限映像可上传，snId=7", site.hostLog()), 1);
}

TEST_F(Upload, ABoardThatWasNeverPreparedGetsNoImage) {
    EXPECT_EQ(driver->setOption("9", "fullMode", "commit", "", 0, &comm), -1);
    ExchangeMaps maps;
    maps.integers = {{"rightMode", 2}, {"type", 2}, {"block", 8}};
    EXPECT_EQ(CDoorQ7::doExchange(maps, 4, "9"), 0);
    EXPECT_TRUE(maps.blocks["data"].empty());
    maps.blocks["r"] = rightOf(1).bytes();
    EXPECT_EQ(CDoorQ7::doExchange(maps, 2, "9"), -1);
    EXPECT_EQ(CDoorQ7::doExchange(maps, 1, "9"), -1);
    EXPECT_EQ(findRightStore("9"), nullptr);
}

TEST_F(Upload, StopWaitsForAnUploadThatRunsNotOnlyForOneThatWaits) {
    ASSERT_EQ(option("start"), 0);
    ASSERT_EQ(option("stop"), 0);
    driver->setTimeout(20);
    std::atomic<bool> uploading = false;
    controller.script({[&](const Frame& request) {
        uploading = true;
        return Controller::silence()(request);
    }});
    ASSERT_EQ(option("commit"), 0);
    ASSERT_TRUE(test::eventually([&] { return uploading.load(); }));

    EXPECT_EQ(option("stop"), 0);
    EXPECT_EQ(controller.restartCount(), 1);
    EXPECT_TRUE(host::recentJobs().back()->isFinished());
}

TEST_F(Upload, ABlockThatIsRefusedThreeTimesIsLeftOutAndTheUploadGoesOn) {
    ASSERT_TRUE(std::freopen("/dev/null", "r", stdin)) << "without a terminal, the user's answer is no";
    ASSERT_EQ(option("start"), 0);
    ASSERT_EQ(option("stop"), 0);

    controller.script({Controller::answer(0), Controller::answer(0), Controller::answer()});
    EXPECT_EQ(commit()->attribute("left-out"), "0");
    EXPECT_THAT(site.hostLog(), Not(HasSubstr("用户选择")));
    const Frame taken = controller.eeprom();

    controller.script(std::vector(3, Controller::answer(0)));
    const auto refused = commit();
    EXPECT_EQ(refused->attribute("left-out"), "1");
    EXPECT_THAT(
        site.hostLog(),
        HasSubstr("提示：写入EEPROM数据块到控制器7(0x00000000)失败，是否要继续尝试？忽略错误并不再提示请点取消！"
                  "。用户选择：7"));
    EXPECT_EQ(controller.restartCount(), 2);
    EXPECT_EQ(controller.eeprom(), taken);
}

class UploadWithoutDebug : public Upload {
protected:
    UploadWithoutDebug() : Upload{"debug-enabled=0"} {}
};

TEST_F(UploadWithoutDebug, NoDebugLogIsWritten) {
    ASSERT_EQ(option("start"), 0);
    ASSERT_EQ(place(5), 0);
    ASSERT_EQ(option("stop"), 0);
    commit();
    EXPECT_FALSE(std::filesystem::exists("devInfo/debug-7-appendRight.log"));
    EXPECT_FALSE(std::filesystem::exists("devInfo/debug-7-flashUploadCmd.log"));
    EXPECT_EQ(controller.restartCount(), 1);
}

class UploadByDefault : public Upload {
protected:
    UploadByDefault() : Upload{""} {}
};

TEST_F(UploadByDefault, OnlyTheBlocksAreLogged) {
    ASSERT_EQ(option("start"), 0);
    ASSERT_EQ(place(5), 0);
    ASSERT_EQ(option("stop"), 0);
    commit();
    EXPECT_FALSE(std::filesystem::exists("devInfo/debug-7-appendRight.log"));
    EXPECT_TRUE(std::filesystem::exists("devInfo/debug-7-flashUploadCmd.log"));
}

TEST_F(Upload, OtherOptionsAreTextCommandsOrUnsupported) {
    EXPECT_EQ(option("hello", "callCmd"), 0);
    EXPECT_THAT(controller.takeCommands().at(0), StartsWith("94 00 02 08 00 00 00 00 00 00 00 00 68 65 6c 6c 6f 00"));
    EXPECT_EQ(option("pause"), -1);
    EXPECT_EQ(option("start", "other"), -1);
    EXPECT_TRUE(controller.takeRequests().empty());
}

} // namespace
} // namespace Q7
