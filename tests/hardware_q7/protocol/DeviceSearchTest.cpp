#include "hardware_q7/protocol/FoundDevice.h"
#include "hardware_q7/protocol/NetworkSettings.h"
#include "tests/support/SearchAnswers.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::Frame;
using test::hex;
using test::poke;
using test::searchBody;
using testing::Pair;
using testing::UnorderedElementsAre;
using Layout = test::SearchLayout;

DeviceUIInfo decoded(const Frame& body) {
    DeviceUIInfo info;
    bool isExtended = false;
    EXPECT_EQ(decodeDeviceInfoBlock(test::answerFrame(0x03, 1, body), info, isExtended), 0);
    return info;
}

TEST(FoundDevice, EachLayoutGivesTheRecordAndItsAttributes) {
    for (const Layout layout : {Layout::base, Layout::compact, Layout::full}) {
        SCOPED_TRACE(static_cast<int>(layout));
        Frame body = searchBody(layout);
        // Log count, status, right count, report index and ID count, which all layouts share.
        poke(body, test::runInfoAt(layout), "0b 00 00 00 01 00 00 00 39 30 00 00 0d 00 00 00 0e 00 00 00");
        const host::IpDeviceInfo device = foundDevice(decoded(body));

        EXPECT_EQ(device.id, 0x0304);
        EXPECT_THAT((std::array{device.name, device.mac, device.ip, device.mask, device.gate, device.port, device.flag,
                                device.server, device.groupNo, device.deviceNo}),
                    testing::ElementsAre("东门", "00.ab.cc.65.01.fe", "192.168.0.107", "255.255.255.0", "192.168.0.1",
                                         "65534", "00510", "192.168.0.2:50000", "3", "4"));
        EXPECT_EQ(device.areaServer, layout == Layout::base ? ":65534" : "10.0.0.9:65534");
        EXPECT_THAT(device.attributes,
                    UnorderedElementsAre(Pair("globalId", "0000025600000042"), Pair("release-date", ""),
                                         Pair("ver", "1.2.3"), Pair("type", "4"), Pair("name", "东门"),
                                         Pair("state", "1"), Pair("hardwareVer", "1.2.3-c7700-B"),
                                         Pair("ip", "192.168.0.107"), Pair("mask", "255.255.255.0"),
                                         Pair("gate", "192.168.0.1"), Pair("mac", "00.ab.cc.65.01.fe"),
                                         Pair("server", "192.168.0.2"), Pair("serverPort", "50000"),
                                         Pair("ipAllocMode", "2"), Pair("rightCnt", "12345"), Pair("logCnt", "11"),
                                         Pair("rptCnt", "13"), Pair("idCnt", "14"), Pair("rightMode", "0")));
    }
}

TEST(FoundDevice, TheRightModeAttributeIsTheMarkedOne) {
    Frame body = searchBody(Layout::full);
    poke(body, 192 + 864, "02 00 00 00");
    poke(body, 192 + 885, "ee");
    EXPECT_EQ(foundDevice(decoded(body)).attributes.at("rightMode"), "2");
}

TEST(FoundDevice, ANameThatIsOnlyTheFlagIsNumbered) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"no.00258", "No.00258"}, {"NO.00258", "No.00258"},     {"00258", "No.00258"},
        {"No.00259", "No.00259"}, {"Gate 00258", "Gate 00258"}, {"", ""},
    };
    for (const auto& [received, shown] : cases) {
        DeviceUIInfo info;
        info.mac = "00.ab.cc.65.01.02";
        info.name = received;
        const host::IpDeviceInfo device = foundDevice(info);
        EXPECT_EQ(device.flag, "00258");
        EXPECT_EQ(device.name, shown) << received;
        EXPECT_EQ(device.attributes.at("name"), received);
    }
}

TEST(FoundDevice, GroupAndNumberZeroTakeTheLastTwoBytesOfTheMac) {
    DeviceUIInfo info;
    info.groupNo = 0;
    info.deviceNo = 0;
    info.mac = "00.ab.cc.65.ff.dc";
    const host::IpDeviceInfo device = foundDevice(info);
    EXPECT_EQ(device.id, 65500);
    EXPECT_EQ(std::tuple(device.groupNo, device.deviceNo, device.flag), std::tuple("255", "220", "65500"));
    EXPECT_TRUE(isAreaServer(device));

    info.groupNo = 1;
    info.deviceNo = 2;
    EXPECT_EQ(foundDevice(info).id, 258);
    EXPECT_FALSE(isAreaServer(foundDevice(info)));
}

TEST(FoundDevice, AFilterNamesOneFlagOnlyWhileTheSiteSearchesForOne) {
    host::IpDeviceInfo device;
    device.flag = "00258";
    EXPECT_TRUE(isWanted(device, "", true));
    EXPECT_TRUE(isWanted(device, "00258", true));
    EXPECT_FALSE(isWanted(device, "258", true));
    EXPECT_FALSE(isWanted(device, "00259", true));
    EXPECT_TRUE(isWanted(device, "00259", false));
}

host::IpDeviceInfo newSettings() {
    host::IpDeviceInfo device;
    device.mac = "00.ab.cc.65.01.fe";
    device.ip = "10.1.2.3";
    device.mask = "255.255.0.0";
    device.gate = "10.1.0.1";
    return device;
}

TEST(NetworkSettings, AnAddressToBeWrittenMustBeWhole) {
    const auto with = [](std::string host::IpDeviceInfo::*field, const char* text) {
        host::IpDeviceInfo device = newSettings();
        device.*field = text;
        return device;
    };
    using Device = host::IpDeviceInfo;
    const std::vector<host::IpDeviceInfo> refused{
        with(&Device::ip, ""),
        with(&Device::ip, "10.1.2"),
        with(&Device::ip, "10.1.2.256"),
        with(&Device::ip, "10.1.2.3:80"),
        with(&Device::mask, "255.255.0.x"),
        with(&Device::gate, "10..0.1"),
        with(&Device::server, "10.1.0.5"),
        with(&Device::server, "10.1.0.5:"),
        with(&Device::server, "10.1.0.5:65536"),
        with(&Device::server, ":8080"),
        with(&Device::areaServer, "10.1.0.9"),
    };
    for (const host::IpDeviceInfo& device : refused)
        EXPECT_FALSE(networkSettingsOf(device, true)) << device.ip << ' ' << device.server << ' ' << device.areaServer;

    // A base block has no area server, so its text is not looked at.
    EXPECT_TRUE(networkSettingsOf(with(&Device::areaServer, ":65534"), false));
    EXPECT_TRUE(networkSettingsOf(with(&Device::server, "10.1.0.5:65535"), true));
    // What a search reports of a controller whose server and area server were never set comes back as it went.
    EXPECT_TRUE(networkSettingsOf(with(&Device::server, "10.1.0.5:0"), true));
    EXPECT_TRUE(networkSettingsOf(with(&Device::areaServer, "0.0.0.0:0"), true));
}

TEST(NetworkSettings, ABaseBodyIsTheAnswersBlockWithTheSettingsWrittenIn) {
    host::IpDeviceInfo device = newSettings();
    device.server = "10.1.0.5:8080";
    device.areaServer = "10.1.0.9:4660"; // a base block has none to change
    device.groupNo = "261";
    device.deviceNo = "6";
    device.name = "Gate";
    Frame answer = searchBody(Layout::base);
    answer.resize(600, 0x77);

    const OwnedBytes body = networkSettingsBody(answer, false, networkSettingsOf(device, false).value());

    ASSERT_EQ(body.size(), 540U);
    EXPECT_EQ(hex(Bytes{body}.first(46)), "04 47 61 74 65 78 78 00 00 00 00 00 00 00 00 00 "
                                          "00 ab cc 65 01 fe 0a 01 02 03 ff ff 00 00 0a 01 00 01 0a 01 00 05 "
                                          "ff fe 1f 90 02 05 01 06");
    EXPECT_EQ(body[115], test::byteSum(Bytes{body}.first(115)));
    EXPECT_EQ(hex(Bytes{body}.subspan(116)), hex(Bytes{answer}.subspan(116, 424)));
}

TEST(NetworkSettings, AnExtendedBodyHasTheFullLengthWhateverTheAnswerHad) {
    host::IpDeviceInfo device = newSettings();
    device.areaServer = "10.1.0.9:4661";
    device.name = "ABCDEFGHIJKLMNOPQRST";
    Frame answer = searchBody(Layout::compact);
    std::fill(answer.begin() + 192, answer.end(), 0x33);

    const OwnedBytes body = networkSettingsBody(answer, true, networkSettingsOf(device, true).value());

    ASSERT_EQ(body.size(), 1152U);
    EXPECT_EQ(hex(Bytes{body}.first(16)), "0f 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f");
    EXPECT_EQ(hex(Bytes{body}.subspan(34, 8)), "c0 a8 00 02 ff fe c3 50"); // no server given: as it was
    EXPECT_EQ(hex(Bytes{body}.subspan(158, 6)), "0a 01 00 09 12 35");
    EXPECT_EQ(body[115], test::byteSum(Bytes{body}.first(115)));
    EXPECT_EQ(body[191], test::byteSum(Bytes{body}.first(191)));
    EXPECT_EQ(hex(Bytes{body}.subspan(192, 424)), hex(Bytes{answer}.subspan(192)));
    EXPECT_EQ(hex(Bytes{body}.subspan(616)), hex(Frame(536)));
}

TEST(NetworkSettings, ALongNameKeepsOnlyWholeCharacters) {
    host::IpDeviceInfo device = newSettings();
    device.name = "东门东门东门东门"; // 16 bytes
    const OwnedBytes body =
        networkSettingsBody(searchBody(Layout::base), false, networkSettingsOf(device, false).value());
    EXPECT_EQ(hex(Bytes{body}.first(16)), "0e b6 ab c3 c5 b6 ab c3 c5 b6 ab c3 c5 b6 ab 00");
}

} // namespace
} // namespace Q7
