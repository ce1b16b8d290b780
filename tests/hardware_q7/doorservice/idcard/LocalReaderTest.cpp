#include "hardware_q7/doorservice/idcard/LocalReader.h"

#include "hardware_q7/doorservice/utility/PackageCounter.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "tests/hardware_q7/doorservice/idcard/FakeReader.h"
#include "tests/hardware_q7/doorservice/idcard/PhotoFixture.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <future>

namespace Q7 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Calls = std::vector<std::string>;
using test::fieldsOf;

constexpr const char* idNumber = "11010119900101123X";

Calls operator+(Calls calls, const Calls& more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

// A port that does not open: its security module is reset, and it is closed again.
Calls failedOpen(int port) {
    const std::string p = std::to_string(port);
    return {"OpenPort " + p + " = 1", "ResetSAM " + p + " 0 = 144", "ResetSAM " + p + " 1 = 144",
            "ClosePort " + p + " = 144"};
}

Calls failedUsbPorts() {
    Calls calls;
    for (int port = 1001; port <= 1016; ++port)
        calls = calls + failedOpen(port);
    return calls;
}

Calls openedWithId(int port) {
    const std::string p = std::to_string(port);
    return {"OpenPort " + p + " = 144", "GetSAMIDToStr " + p + " 0 = 144", "GetSAMIDToStr " + p + " 0 = 144"};
}

Calls cardRead(int port, int ifOpen) {
    const std::string at = std::to_string(port) + " " + std::to_string(ifOpen);
    return {"StartFindIDCard " + at + " = 159", "SelectIDCard " + at + " = 144", "ReadBaseMsg " + at + " = 144",
            "ReadNewAppMsg " + at + " = 144"};
}

Calls closed(int port) {
    return {"ClosePort " + std::to_string(port) + " = 144"};
}

struct Read {
    int result;
    std::string text;
    host::PERSONINFOA person{};
};

Read readOnce() {
    Read read;
    read.result = readLocalIdCard("id.bmp", read.text, read.person);
    return read;
}

TEST(LocalReader, TheSettingsChooseThePortAndHowItIsOpened) {
    struct Case {
        const char* what;
        std::string settings;
        std::string script;
        Calls calls;
        int port;
    };
    const std::vector<Case> cases{
        {"a scan takes the first port whose module gives its id", "[port]\nfix=-1\n", "open=1001 1003\nsamid=1003\n",
         Calls{"OpenPort 1001 = 144", "GetSAMIDToStr 1001 0 = 1", "ClosePort 1001 = 144"} + failedOpen(1002) +
             openedWithId(1003) + cardRead(1003, 0) + closed(1003),
         1003},
        {"without the module check the first port that opens", "[port]\nfix=-1\n[common]\ncheck-dev-id=0\n",
         "open=1002\n", failedOpen(1001) + Calls{"OpenPort 1002 = 144"} + cardRead(1002, 0) + closed(1002), 1002},
        {"a library that opens the port itself is left to do so",
         "[port]\nfix=-1\n[common]\ncheck-dev-id=0\nopeninif=1\n", "", cardRead(1001, 1), 1001},
        {"a library that opens the port itself also answers the module check", "[port]\nfix=-1\n[common]\nopeninif=1\n",
         "samid=1002\n",
         Calls{"GetSAMIDToStr 1001 1 = 1", "GetSAMIDToStr 1002 1 = 144", "GetSAMIDToStr 1002 1 = 144"} +
             cardRead(1002, 1),
         1002},
        {"a port that is set is the only one tried", "[port]\nfix=1003\n", "open=1001 1003\nsamid=1001 1003\n",
         openedWithId(1003) + cardRead(1003, 0) + closed(1003), 1003},
        {"the serial ports follow, from 1 for a start above 16", "[port]\nfix=-1\nstart=20\n", "open=1\nsamid=1\n",
         failedUsbPorts() + openedWithId(1) + cardRead(1, 0) + closed(1), 1},
        {"the serial ports follow from their start", "[port]\nfix=-1\nstart=5\n", "open=6\nsamid=6\n",
         failedUsbPorts() + failedOpen(5) + openedWithId(6) + cardRead(6, 0) + closed(6), 6},
        {"the rate is changed once the port is found", "[port]\nfix=1001\ncombaud=9600\n",
         "open=1001\nsamid=1001\nbaud=115200\n",
         openedWithId(1001) + Calls{"GetCOMBaud 1001 = 144", "SetCOMBaud 1001 115200 9600 = 144"} + cardRead(1001, 0) +
             closed(1001),
         1001},
    };
    for (const Case& c : cases) {
        const test::TestSite site;
        test::installFakeReader();
        site.write("config.ini", c.settings);
        test::scriptReader(site, c.script + "card=1\n");
        test::putCard(site, test::residentCard());
        const Read read = readOnce();
        EXPECT_EQ(read.result, 0) << c.what;
        EXPECT_EQ(read.text, "端口" + std::to_string(c.port)) << c.what;
        EXPECT_EQ(test::textOf(read.person.idNumber), idNumber) << c.what;
        EXPECT_EQ(test::readerCalls(site), c.calls) << c.what;
    }
}

TEST(LocalReader, ACardGivesThePersonWithTheAppendedTextAndThePhotoInBothPlaces) {
    const test::LoggedSite site;
    test::installFakeReader();
    site.write("config.ini", "[port]\nfix=1001\n[global]\n2nd-parse-ver=0\n"); // the reading that keeps the text
    test::scriptReader(site, "open=1001\nsamid=1001\ncard=1\n");
    test::putCard(site, test::residentCard(), u"住址变更");
    const Read read = readOnce();
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(fieldsOf(read.person), "张三|男|汉|19900101|北京市东城区景山前街4号|11010119900101123X|"
                                     "北京市公安局东城分局|20100101|20300101|住址变更");
    EXPECT_EQ(site.read("id.bmp"), test::expectedBitmap());
    EXPECT_EQ(site.read("img/11010119900101123X.bmp"), test::expectedBitmap());
    EXPECT_EQ(site.read("bmp/11010119900101123X.bmp"), test::expectedBitmap());
}

TEST(LocalReader, TheCardSearchTriesFiveTimesAndASearchThatSucceedsCountsAsASelection) {
    struct Case {
        const char* what;
        std::string script;
        Calls search;
        int result;
    };
    const Calls noCard(5, "StartFindIDCard 1001 0 = 128");
    Calls refusedSelection;
    for (int attempt = 0; attempt < 5; ++attempt)
        refusedSelection = refusedSelection + Calls{"StartFindIDCard 1001 0 = 159", "SelectIDCard 1001 0 = 1"};
    const Calls readAfterSearch =
        Calls(5, "StartFindIDCard 1001 0 = 144") + Calls{"ReadBaseMsg 1001 0 = 144", "ReadNewAppMsg 1001 0 = 144"};
    const std::vector<Case> cases{
        {"no card", "card=0\n", noCard, -1},
        {"a card that cannot be selected", "card=1\nselect=1\n", refusedSelection, -1},
        {"a search that answers with success", "card=1\nfind=144\n", readAfterSearch, 0},
    };
    for (const Case& c : cases) {
        const test::TestSite site;
        test::installFakeReader();
        site.write("config.ini", "[port]\nfix=1001\n");
        test::scriptReader(site, "open=1001\nsamid=1001\n" + c.script);
        test::putCard(site, test::residentCard());
        const Read read = readOnce();
        EXPECT_EQ(read.result, c.result) << c.what;
        EXPECT_EQ(read.text, "端口1001") << c.what; // also after a failed read
        EXPECT_EQ(test::readerCalls(site), openedWithId(1001) + c.search + closed(1001)) << c.what;
    }
}

TEST(LocalReader, ACardWhoseTextGivesNoNumberIsReadAndItsTextKeptBehindAZeroedHead) {
    const test::TestSite site;
    test::installFakeReader();
    site.write("config.ini", "[port]\nfix=1001\n");
    test::scriptReader(site, "open=1001\nsamid=1001\ncard=1\n");
    const test::CardText text; // blanks
    test::putCard(site, text);
    fs::create_directory("xml");
    countPackage(1);

    const Read read = readOnce();
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(test::textOf(read.person.idNumber), "");
    const std::string kept = std::string(14, '\0') + std::string(text.bytes.begin(), text.bytes.end());
    EXPECT_EQ(site.read("xml/msg-00000001-bad(Parse2ndMsg)-1.bin"), kept);
    EXPECT_FALSE(fs::exists("id.bmp"));
    EXPECT_TRUE(fs::is_empty("img"));
}

TEST(LocalReader, WithoutAWholeReaderNothingIsRead) {
    struct Case {
        const char* what;
        std::function<void()> install;
        std::string settings;
        Calls calls;
    };
    const std::vector<Case> cases{
        {"switched off in .\\config.ini", [] { test::installFakeReader(); }, "[port]\nfix=0\n", {}},
        {"no reader library",
         [] { fs::copy_file(FAKE_DECODER_FOLDER "/WltRS.dll", "WltRS.dll"); },
         "[port]\nfix=1001\n",
         {}},
        {"no photo library", [] { test::installFakeReader("sdtapi.dll", false); }, "[port]\nfix=1001\n", {}},
        {"a function missing", [] { test::installFakeReader("sdtapi-partial.dll"); }, "[port]\nfix=1001\n", {}},
        {"no port that opens", [] { test::installFakeReader(); }, "[port]\nfix=1001\n", failedOpen(1001)},
    };
    serviceRunning = false; // no pause after a failed open
    for (const Case& c : cases) {
        const test::TestSite site;
        c.install();
        site.write("config.ini", c.settings);
        test::scriptReader(site, "samid=1001\ncard=1\n");
        test::putCard(site, test::residentCard());
        const Read read = readOnce();
        EXPECT_EQ(read.result, -1) << c.what;
        EXPECT_EQ(read.text, "") << c.what;
        EXPECT_EQ(test::readerCalls(site), c.calls) << c.what;
    }
}

TEST(LocalReader, AFailedOpenPausesUntilTheServiceStops) {
    const test::TestSite site;
    site.write("config.ini", "[port]\nfix=1001\n");
    auto read = std::async(std::launch::async, readOnce);
    EXPECT_EQ(read.wait_for(300ms), std::future_status::timeout);
    const auto stopped = std::chrono::steady_clock::now();
    serviceRunning = false;
    ASSERT_EQ(read.wait_for(test::patience), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 200ms);
    EXPECT_EQ(read.get().result, -1);
}

TEST(LocalReader, TheModuleIsResetAfterEveryReadByTheSettingOfTheFirst) {
    const test::TestSite site;
    test::installFakeReader();
    site.write("config.ini", "[port]\nfix=1001\n[common]\nreset=1\n");
    test::scriptReader(site, "open=1001\nsamid=1001\ncard=0\n");
    EXPECT_EQ(readOnce().result, -1);
    EXPECT_THAT(test::readerCalls(site), testing::Contains("ResetSAM 1001 0 = 144"));

    fs::remove(test::fakeSdt::logFile);
    site.write("config.ini", "[port]\nfix=1001\n[common]\nreset=0\nopeninif=1\ncheck-dev-id=0\n");
    test::scriptReader(site, "card=1\n");
    test::putCard(site, test::residentCard());
    EXPECT_EQ(readOnce().result, 0);
    EXPECT_EQ(test::readerCalls(site), cardRead(1001, 1) + Calls{"ResetSAM 1001 1 = 144"});
}

TEST(LocalReader, AResetOfMinusOneIsNone) {
    const test::TestSite site;
    test::installFakeReader();
    site.write("config.ini", "[port]\nfix=1001\n[common]\nreset=-1\n");
    test::scriptReader(site, "open=1001\nsamid=1001\ncard=1\n");
    test::putCard(site, test::residentCard());
    EXPECT_EQ(readOnce().result, 0);
    EXPECT_EQ(test::readerCalls(site), openedWithId(1001) + cardRead(1001, 0) + closed(1001));
}

TEST(LocalReader, TheScanOrderIsTheUsbPortsThenTheSerialPortsFromTheStart) {
    std::vector<int> usb;
    for (int port = 1001; port <= 1016; ++port)
        usb.push_back(port);
    const auto serialFrom = [&](int first) {
        std::vector<int> ports = usb;
        for (int port = first; port <= 16; ++port)
            ports.push_back(port);
        return ports;
    };
    EXPECT_EQ(portsToTry(-1, -1), serialFrom(1));
    EXPECT_EQ(portsToTry(-1, 16), serialFrom(16));
    EXPECT_EQ(portsToTry(-1, 17), serialFrom(1));
    EXPECT_EQ(portsToTry(-1, 0), serialFrom(1));
    EXPECT_EQ(portsToTry(1001, 5), std::vector<int>{1001});
    EXPECT_EQ(portsToTry(0, -1), std::vector<int>{0});
}

} // namespace
} // namespace Q7
