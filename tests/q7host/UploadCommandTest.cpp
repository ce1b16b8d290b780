#include "tests/support/ChildProcess.h"
#include "tests/support/FakeController.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/SearchAnswers.h"
#include "tests/support/StoredRights.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace {

using namespace std::chrono_literals;

using test::utf8;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using Controller = test::FakeController;

class UploadCommand : public testing::Test {
protected:
    UploadCommand() {
        writeControllers("1");
        site.write("config.ini", port.serviceSettings());
        site.write("config/static.ini", "[card]\nmsg-timeouts=1000\n[q7]\nenable-passive=1\nenable-queue=1\n");
        controller.describeAs(test::storeDescription(0));
    }

    void writeControllers(const std::string& reachable) const {
        site.write("config/controllers.ini",
                   "[7]\naddress=" + controller.address() + "\nright-mode=2\nreachable=" + reachable + "\n");
    }

    // Lines of cards from `first` on, each with its own readers.
    void writeRights(const std::filesystem::path& file, std::uint32_t first, std::uint32_t count) const {
        std::string lines;
        for (std::uint32_t card = first; card < first + count; ++card)
            lines += std::to_string(card) + ",2024-01-01 00:00:00, 2099-12-31 23:59:59," + std::to_string(card % 256) +
                     ",0,65535\r\n";
        site.write(file, lines + "\r\n");
    }

    test::ChildProcess::Result run(std::vector<std::string> words, std::optional<std::string> typed = std::nullopt,
                                   const std::filesystem::path& folder = "/",
                                   std::chrono::seconds limit = test::patience) const {
        words.insert(words.begin(), {test::buildFolder() / "bin/q7host", "--dir", site.path()});
        return test::ChildProcess{words, {folder, std::move(typed)}}.wait(limit);
    }

    // Of what the controller holds now.
    test::StoredRights stored() {
        eeprom = controller.eeprom();
        flash = controller.flash();
        return test::StoredRights{eeprom, flash};
    }

    const test::TestSite site;
    const test::ReservedPort port;
    Controller controller;
    test::Frame eeprom;
    test::Frame flash;
};

TEST_F(UploadCommand, TheControllerGetsEveryRightOfTheFileAndTheTerminalShowsTheProgress) {
    std::filesystem::create_directory("lists");
    writeRights("lists/rights.txt", 1000, 300);
    const auto result = run({"upload", "7", "rights.txt"}, "y\n", site.path() / "lists");

    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "rights=300\nblocks-left-out=0\n");
    EXPECT_THAT(result.errors, HasSubstr("Replace every right that the controller holds by those of the file?"));
    EXPECT_THAT(result.errors, testing::EndsWith(utf8(u8"\r全量上传控制器7-重新启动(1/1) 99%\x1b[K\n")));

    const std::vector<std::string> commands = controller.takeCommands();
    ASSERT_GE(commands.size(), 3U);
    EXPECT_EQ(commands.front(), "02 00 00 00 02") << "the queue and the passive route were held off";
    EXPECT_EQ(commands.back(), "42 00 00 00 42");
    EXPECT_EQ(std::ranges::count_if(commands, [](const std::string& sent) { return sent.starts_with("12"); }), 0);
    const test::StoredRights rights = stored();
    EXPECT_EQ(rights.rightCount(), 300U);
    for (std::uint32_t card = 1000; card < 1300; ++card) {
        const auto slot = rights.find(0, card);
        ASSERT_TRUE(slot) << card;
        EXPECT_EQ(slot->at(17), card % 256) << "the readers of the card's line";
    }
}

// Without --yes and without a terminal the question would be answered no: a refusal that names the file shows that
// the file was read first.
TEST_F(UploadCommand, ABadFileOrAnUnreachableControllerIsRefusedBeforeAnythingIsAskedOrSent) {
    const std::vector<std::pair<std::string, std::string>> files{
        {"1,2024-01-01 00:00:00,2099-12-31 23:59:59,255,0,65535\n\n2,2024-01-01 00:00:00,2099-12-31 23:59:59,255,0\n",
         "line 3 of " + (site.path() / "bad.txt").string() + " has 5 fields"},
        {"1,2024-01-01 00:00:00,2099-12-31 24:00:00,255,0,65535\n", "line 1 of"},
        {"1,2024-01-01 00:00:00,2099-12-31 23:59:59,1099511627776,0,65535\n", "needs readers"},
        {",2024-01-01 00:00:00,2099-12-31 23:59:59,255,0,65535\n", "has no card"},
        {"\n \n", "holds no right"},
    };
    for (const auto& [content, reason] : files) {
        site.write("bad.txt", content);
        const auto result = run({"upload", "7", (site.path() / "bad.txt").string()});
        EXPECT_EQ(result.status, 1) << reason;
        EXPECT_THAT(result.errors, HasSubstr(reason));
        EXPECT_THAT(result.errors, HasSubstr("nothing was sent"));
        EXPECT_THAT(result.errors, Not(HasSubstr("Replace every right")));
    }
    EXPECT_THAT(run({"upload", "7", "/no such file"}).errors, HasSubstr("cannot read /no such file"));

    writeRights("rights.txt", 1, 5);
    EXPECT_THAT(run({"upload", "7", (site.path() / "rights.txt").string()}).errors, HasSubstr("not confirmed"));
    writeControllers("0");
    const auto unreachable = run({"upload", "7", (site.path() / "rights.txt").string()});
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_EQ(unreachable.errors, "q7host: controller 7 is marked unreachable, so nothing was sent\n");
    EXPECT_THAT(controller.takeRequests(), IsEmpty());
}

TEST_F(UploadCommand, ABlockLeftOutFailsTheUploadYetTheRestIsSent) {
    writeRights("rights.txt", 1, 20);
    controller.script({Controller::answer(1, test::storeDescription(0)), Controller::answer(0), Controller::answer(0),
                       Controller::answer(0)});
    const auto result = run({"--yes", "upload", "7", (site.path() / "rights.txt").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.errors, HasSubstr("0 of 20 rights found no slot and 1 blocks were left out"));
    EXPECT_EQ(controller.takeCommands().back(), "42 00 00 00 42");
    EXPECT_EQ(stored().find(0, 20).value_or(test::Frame{}).size(), 28U);
}

TEST_F(UploadCommand, ARightWithoutASlotFailsTheUploadYetTheRestIsSent) {
    // Storage type 2 has no buckets, and 498 tanks of 18 slots.
    controller.describeAs(test::storeDescription(2));
    site.write("config/static.ini", "[card]\nmsg-timeouts=1000\n[q7]\ndebug-enabled=0\n");
    writeRights("rights.txt", 1, 498 * 18 + 1);
    // A store this full takes more than ten seconds to fill under the thread sanitizer, and longer on a busy machine.
    const auto result = run({"--yes", "upload", "7", (site.path() / "rights.txt").string()}, std::nullopt, "/", 50s);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.errors, HasSubstr("1 of 8965 rights found no slot and 0 blocks were left out"));
    EXPECT_EQ(stored().rightCount(), 8964U);
}

TEST_F(UploadCommand, SendTextSendsATextCommand) {
    const auto result = run({"send-text", "7", "reboot now"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "result=confirmed\n");
    const std::vector<std::string> commands = controller.takeCommands();
    ASSERT_EQ(commands.size(), 1U);
    EXPECT_THAT(commands[0],
                testing::StartsWith("94 00 02 08 00 00 00 00 00 00 00 00 72 65 62 6f 6f 74 20 6e 6f 77 00"));

    controller.script({Controller::answer(0)});
    EXPECT_EQ(run({"send-text", "7", "x"}).status, 1);
}

} // namespace
