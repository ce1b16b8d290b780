#include "tests/hardware_q7/DriverFixture.h"
#include "tests/support/SearchAnswers.h"

namespace Q7 {
namespace {

using test::Frame;
using test::hex;
using test::poke;
using test::searchBody;
using testing::ElementsAre;
using testing::IsEmpty;
using Layout = test::SearchLayout;

// Long enough for an answer on loopback, short enough to wait for the silence that ends a search.
constexpr int searchWait = 50;

Frame answerWithMac(Layout layout, const char* macEnd, const char* groupAndNumber = "03 01 04") {
    Frame body = searchBody(layout);
    poke(body, 20, macEnd);
    poke(body, 43, groupAndNumber);
    test::sealBlock(body, layout);
    return test::answerFrame(0x03, 1, body);
}

// 00510, 00002 and 00003, the last an area server; and an answer that fails its check.
const Frame full510 = answerWithMac(Layout::full, "01 fe");
const Frame base2 = answerWithMac(Layout::base, "00 02");
const Frame areaServer3 = answerWithMac(Layout::compact, "00 03", "ff 01 dc");
const Frame broken = [] {
    Frame frame = answerWithMac(Layout::base, "00 04");
    ++frame.at(32 + 114);
    frame.back() = test::byteSum(std::span{frame}.subspan(28, frame.size() - 29));
    return frame;
}();

class Search : public DriverFixture {
protected:
    // `global` holds lines of [global] in config/static.ini.
    void startWith(const std::string& q7, const std::string& global = "") {
        start(q7 + "\n[global]\n" + global + "\n[q7]");
        driver->setTimeout(searchWait);
    }

    std::vector<std::string> flagsFound(const std::string& filter = "") {
        std::vector<host::IpDeviceInfo> found;
        controller.script({Controller::frames({full510, broken, base2, areaServer3})});
        EXPECT_EQ(driver->serachIpDevice(found, filter, searchWait, &comm), 0);
        std::vector<std::string> flags;
        for (const host::IpDeviceInfo& device : found)
            flags.push_back(device.flag);
        return flags;
    }

    static host::IpDeviceInfo settingsFor(const std::string& mac) {
        host::IpDeviceInfo device;
        device.mac = mac;
        device.ip = "10.1.2.3";
        device.mask = "255.255.0.0";
        device.gate = "10.1.0.1";
        device.server = "10.1.0.5:8080";
        return device;
    }

    // The configuration frame that followed the search.
    Frame configurationSent() {
        const std::vector<Frame> requests = controller.takeRequests();
        EXPECT_EQ(requests.size(), 2U);
        return requests.size() == 2 ? requests[1] : Frame{};
    }
};

TEST_F(Search, EveryAnswerThatDecodesIsAddedInArrivalOrder) {
    startWith("");
    std::vector<host::IpDeviceInfo> found(1);
    controller.script({Controller::frames({full510, broken, base2, areaServer3})});

    EXPECT_EQ(driver->serachIpDevice(found, "", searchWait, &comm), 0);

    ASSERT_EQ(found.size(), 3U);
    EXPECT_EQ(found[0].mac, "");
    EXPECT_EQ(found[1].mac, "00.ab.cc.65.01.fe");
    EXPECT_EQ(found[2].mac, "00.ab.cc.65.00.02");
    EXPECT_THAT(controller.takeCommands(), ElementsAre("02 00 00 00 02"));
    EXPECT_EQ(comm.lastTimeout, searchWait);
}

TEST_F(Search, OnlySilenceIsAFailure) {
    startWith("");
    std::vector<host::IpDeviceInfo> found;
    controller.script({Controller::silence(), Controller::frames({areaServer3})});
    EXPECT_EQ(driver->serachIpDevice(found, "", searchWait, &comm), -1);
    EXPECT_EQ(driver->serachIpDevice(found, "", searchWait, &comm), 0);
    EXPECT_THAT(found, IsEmpty());
    EXPECT_EQ(driver->serachIpDevice(found, "", searchWait, nullptr), -1);
}

struct Filtering {
    const char* name;
    const char* q7;
    const char* global;
    const char* filter;
    std::vector<std::string> flags;
};

void PrintTo(const Filtering& filtering, std::ostream* out) {
    *out << filtering.name;
}

class SearchSettings : public Search, public testing::WithParamInterface<Filtering> {};

TEST_P(SearchSettings, DecideWhichAnswersAreFound) {
    startWith(GetParam().q7, GetParam().global);
    EXPECT_EQ(flagsFound(GetParam().filter), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, SearchSettings,
    testing::Values(Filtering{"AreaServersLeftOut", "", "", "", {"00510", "00002"}},
                    Filtering{"AreaServersKept", "serach-ignore-area-server=0", "", "", {"00510", "00002", "00003"}},
                    Filtering{"OneFlag", "", "", "00002", {"00002"}}, Filtering{"FlagMatchedExactly", "", "", "2", {}},
                    Filtering{"AllWithoutSearchOne", "", "__enable-q7-search-one=0", "00002", {"00510", "00002"}},
                    Filtering{"AnAreaServerByItsFlag", "serach-ignore-area-server=0", "", "00003", {"00003"}}),
    [](const testing::TestParamInfo<Filtering>& test) { return std::string{test.param.name}; });

TEST_F(Search, TheMatchingControllerGetsItsOwnBlockBackWithTheNewSettings) {
    startWith("");
    struct Case {
        Frame answer;
        std::size_t size;
        const char* length;
    };
    for (const Case& c : {Case{base2, 573, "02 1c"}, Case{full510, 1185, "04 80"},
                          Case{answerWithMac(Layout::compact, "01 fe"), 1185, "04 80"}}) {
        controller.script({Controller::frames({areaServer3, c.answer}), Controller::answer()});
        const std::string mac = c.answer == base2 ? "00.ab.cc.65.00.02" : "00.ab.cc.65.01.fe";
        EXPECT_EQ(driver->configIpDevice(settingsFor(mac), &comm), 0) << c.size;
        EXPECT_EQ(comm.lastTimeout, searchWait);

        const Frame sent = configurationSent();
        ASSERT_EQ(sent.size(), c.size);
        EXPECT_EQ(hex(std::span{sent}.first(26)), "55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 "
                                                  "ff ff ff ff ff ff ff ff ff ff");
        EXPECT_NE(hex(std::span{sent}.subspan(26, 2)), "ff ff");
        // The result byte is the one the controller sent.
        EXPECT_EQ(hex(std::span{sent}.subspan(28, 4)), std::string{"04 01 "} + c.length);
        EXPECT_EQ(hex(std::span{sent}.subspan(32 + 16, 30)),
                  hex(std::span{c.answer}.subspan(32 + 16, 6)) +
                      " 0a 01 02 03 ff ff 00 00 0a 01 00 01 0a 01 00 05 ff fe 1f 90 02 03 01 04");
        EXPECT_EQ(sent.back(), test::byteSum(std::span{sent}.subspan(28, sent.size() - 29)));
    }
}

TEST_F(Search, OnlyTheFirstOfTwoAnswersWithTheSameMacIsConfigured) {
    startWith("");
    const Frame second = answerWithMac(Layout::full, "01 fe", "07 01 08");
    controller.script({Controller::frames({full510, second}), Controller::answer()});

    EXPECT_EQ(driver->configIpDevice(settingsFor("00.ab.cc.65.01.fe"), &comm), 0);
    EXPECT_EQ(configurationSent().at(32 + 43), 0x03);
}

TEST_F(Search, AnAreaServerLeftOutOfTheSearchCanStillBeConfigured) {
    startWith("");
    controller.script({Controller::frames({areaServer3}), Controller::frames({areaServer3}), Controller::answer()});
    std::vector<host::IpDeviceInfo> found;
    EXPECT_EQ(driver->serachIpDevice(found, "", searchWait, &comm), 0);
    EXPECT_THAT(found, IsEmpty());

    EXPECT_EQ(driver->configIpDevice(settingsFor("00.ab.cc.65.00.03"), &comm), 0);
    EXPECT_EQ(controller.takeRequests().size(), 3U);
}

TEST_F(Search, NoMatchOrASettingThatIsNoAddressSendsNothingButTheSearch) {
    startWith("");
    controller.describeAs(searchBody(Layout::full));
    const auto with = [](std::string host::IpDeviceInfo::*field, const char* text) {
        host::IpDeviceInfo device = settingsFor("00.ab.cc.65.01.fe");
        device.*field = text;
        return device;
    };
    using Device = host::IpDeviceInfo;
    for (const Device& device :
         {with(&Device::mac, "00.AB.CC.65.01.FE"), with(&Device::mac, "00.ab.cc.65.01.fd"), with(&Device::ip, "10.1.2"),
          with(&Device::gate, ""), with(&Device::server, "10.1.0.5"), with(&Device::areaServer, "10.1.0.9")}) {
        EXPECT_EQ(driver->configIpDevice(device, &comm), -1) << device.mac << ' ' << device.ip;
        EXPECT_THAT(controller.takeCommands(), ElementsAre("02 00 00 00 02"));
    }

    // A base block has no area server, so its text is not looked at.
    controller.describeAs(searchBody(Layout::base));
    EXPECT_EQ(driver->configIpDevice(with(&Device::areaServer, ":65534"), &comm), 0);
    EXPECT_EQ(controller.takeRequests().size(), 2U);
}

TEST_F(Search, OnlyAnEmptyAnswerThatSaysYesConfirms) {
    startWith("");
    controller.describeAs(searchBody(Layout::full));
    const std::vector<std::pair<Controller::Reaction, int>> cases{
        {Controller::answer(1), 0},     {Controller::answer(0), -1}, {Controller::answer(1, test::bytes("00")), -1},
        {Controller::errorFrame(), -1}, {Controller::silence(), -1},
    };
    for (const auto& [reaction, expected] : cases) {
        controller.script({Controller::answer(1, searchBody(Layout::full)), reaction});
        EXPECT_EQ(driver->configIpDevice(settingsFor("00.ab.cc.65.01.fe"), &comm), expected);
        EXPECT_EQ(controller.takeRequests().size(), 2U);
    }
    controller.script({Controller::silence()});
    EXPECT_EQ(driver->configIpDevice(settingsFor("00.ab.cc.65.01.fe"), &comm), -1);
}

TEST_F(Search, TheListFormStopsAtAFailureOnlyWhenAsked) {
    startWith("");
    controller.describeAs(searchBody(Layout::full));
    const std::vector devices{settingsFor("00.ab.cc.65.01.01"), settingsFor("00.ab.cc.65.01.fe")};
    const std::vector<std::pair<bool, std::vector<std::string>>> cases{
        {true, {"02"}},
        {false, {"02", "02", "04"}},
    };
    for (const auto& [stopAtFailure, commands] : cases) {
        EXPECT_EQ(driver->configIpDevice(devices, stopAtFailure, &comm), -1);
        std::vector<std::string> sent;
        for (const Frame& request : controller.takeRequests())
            sent.push_back(hex(std::span{request}.subspan(28, 1)));
        EXPECT_EQ(sent, commands) << stopAtFailure;
    }
    EXPECT_EQ(driver->configIpDevice(std::vector{devices[1], devices[1]}, true, &comm), 0);
}

} // namespace
} // namespace Q7
