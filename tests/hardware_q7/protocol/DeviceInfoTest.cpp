#include "hardware_q7/protocol/DeviceUIInfo.h"
#include "tests/support/SearchAnswers.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::Frame;
using test::hex;
using test::poke;
using test::searchBody;
using Layout = test::SearchLayout;

struct Decoded {
    int result = 0;
    bool isExtended = false;
    DeviceUIInfo info;
};

Decoded decodeFrame(Bytes frame) {
    Decoded decoded;
    decoded.result = decodeDeviceInfoBlock(frame, decoded.info, decoded.isExtended);
    return decoded;
}

Decoded decode(const Frame& body) {
    return decodeFrame(test::answerFrame(0x03, 1, body));
}

TEST(DeviceInfo, EveryLayoutGivesTheSameFields) {
    for (const Layout layout : {Layout::base, Layout::compact, Layout::full}) {
        SCOPED_TRACE(static_cast<int>(layout));
        Frame body = searchBody(layout);
        poke(body, test::runInfoAt(layout) + 8, "39 30 00 00");
        const auto [result, isExtended, info] = decode(body);

        ASSERT_EQ(result, 0);
        EXPECT_EQ(isExtended, layout != Layout::base);
        EXPECT_THAT((std::array{info.name, info.mac, info.ip, info.mask, info.gate, info.server}),
                    testing::ElementsAre("东门", "00.ab.cc.65.01.fe", "192.168.0.107", "255.255.255.0", "192.168.0.1",
                                         "192.168.0.2"));
        EXPECT_EQ(std::tuple(info.devicePort, info.serverPort, info.reportMode), std::tuple(65534U, 50000U, 2U));
        EXPECT_EQ(std::tuple(info.ipAllocMode, info.networkTimeout, info.gatePassTimeout), std::tuple(2, 316, 7));
        EXPECT_EQ(info.areaServer + ':' + std::to_string(info.areaServerPort), isExtended ? "10.0.0.9:4660" : ":65534");
        EXPECT_EQ(deviceNumberOf(info), 0x0304);
        EXPECT_EQ(hardwareVersionText(info), "1.2.3-c7700-B");
        EXPECT_EQ(deviceSerialText(info), "0000025600000042");
        EXPECT_EQ(info.runInfo.word(DeviceRunInfo::rightCountAt), 12345U);
    }
}

TEST(DeviceInfo, ACompactAnswerIsCompactWhateverItsChecksum) {
    // In a zeroed buffer, a checksum of 0x00 or 0x80 also adds up over the length of a full answer.
    for (int filler = 0; filler < 256; ++filler) {
        Frame body = searchBody(Layout::compact);
        poke(body, 192 + 288, "02 00 01 2c");
        body.back() = static_cast<std::uint8_t>(filler);
        Frame buffer = test::answerFrame(0x03, 1, body);
        buffer.resize(2048);
        ASSERT_EQ(decodeFrame(buffer).info.runInfo.relay(0).openMilliseconds, 3000) << filler;
    }
}

TEST(DeviceInfo, ABadAnswerIsRefusedAndFillsNothing) {
    const auto changed = [](Layout layout, std::size_t at) {
        Frame body = searchBody(layout);
        ++body.at(at);
        return body;
    };
    const auto resized = [](Layout layout, std::size_t size) {
        Frame body = searchBody(layout);
        body.resize(size);
        return body;
    };
    const std::vector<std::pair<Frame, int>> cases{
        {changed(Layout::base, 114), -1},    {changed(Layout::full, 114), -2},  {changed(Layout::compact, 189), -2},
        {resized(Layout::base, 539), -1},    {resized(Layout::full, 0), -1},    {resized(Layout::full, 191), -1},
        {resized(Layout::compact, 615), -2}, {resized(Layout::full, 1153), -2},
    };
    for (const auto& [body, expected] : cases) {
        const Decoded decoded = decode(body);
        EXPECT_EQ(decoded.result, expected) << body.size();
        EXPECT_EQ(decoded.info.mac, "");
    }

    Frame frame = test::answerFrame(0x03, 1, searchBody(Layout::full));
    EXPECT_EQ(decodeFrame(Bytes{frame}.first(1184)).result, -1);
    ++frame.back();
    EXPECT_EQ(decodeFrame(frame).result, -2);
}

TEST(DeviceInfo, OnlyFormAndMarkTogetherMakeABlockExtended) {
    for (const auto& [form, mark] : {std::pair{"00", "ee"}, {"20", "ee"}, {"30", "ee"}, {"10", "ef"}}) {
        Frame body = searchBody(Layout::compact);
        poke(body, 100, form);
        poke(body, 190, mark);
        test::sealBlock(body, Layout::base);
        const Decoded decoded = decode(body);
        EXPECT_EQ(decoded.result, 0);
        EXPECT_FALSE(decoded.isExtended) << form;
    }
}

TEST(DeviceInfo, NameAndVersionEndWithTheirFields) {
    Frame body = searchBody(Layout::base);
    poke(body, 0, "ff 61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70");
    poke(body, 108, "31 32 33 34 35 36 37");
    test::sealBlock(body, Layout::base);
    const DeviceUIInfo info = decode(body).info;
    EXPECT_EQ(info.name, "abcdefghijklmno");
    EXPECT_EQ(info.ver, "1234567");
}

TEST(DeviceInfo, AnExtendedAnswersRightModeCountsOnlyWhenMarked) {
    for (const auto& [mark, expected] : {std::pair{"07 ee", "02 00 00 00 07"}, {"07 00", "00 00 00 00 00"}}) {
        Frame body = searchBody(Layout::full);
        poke(body, 192 + 864, "02 00 00 00");
        poke(body, 192 + 884, mark);
        const auto runInfo = decode(body).info.runInfo.bytes;
        EXPECT_EQ(hex(Bytes{runInfo}.subspan(864, 4)) + ' ' + hex(Bytes{runInfo}.subspan(884, 1)), expected);
    }
}

TEST(DeviceInfo, TheSecondCheckByteCoversTheFreshFirstOne) {
    Frame block(192, 1);
    EXPECT_EQ(deviceInfoBlockChecksums(block), 49); // 190 + 115
    EXPECT_EQ(block[115], 115);
    EXPECT_EQ(block[191], 49);
}

TEST(DeviceInfo, TheOlderRunInformationMovesIntoTheCurrentLayout) {
    Frame older(424);
    for (std::size_t at = 0; at < older.size(); ++at)
        older[at] = static_cast<std::uint8_t>(at % 251 + 1);

    struct Move {
        int from;
        int to;
        int size;
    };
    Frame expected(960);
    for (const Move& move : {Move{0, 0, 20},
                             {22, 22, 10},
                             {32, 32, 36},
                             {68, 108, 36},
                             {104, 184, 36},
                             {140, 260, 36},
                             {176, 412, 28},
                             {204, 480, 28},
                             {232, 548, 28},
                             {260, 616, 28},
                             {288, 684, 112},
                             {400, 860, 24}})
        std::copy_n(older.begin() + move.from, move.size, expected.begin() + move.to);
    poke(expected, 336, "80 25"); // the fifth serial port, at 9600 baud

    EXPECT_EQ(hex(convertDeviceConfigHeader(older).bytes), hex(expected));
}

TEST(DeviceInfo, TextsTurnBackIntoBytesAndUnreadableNumbersCountAsZero) {
    DeviceUIInfo info;
    info.groupNo = info.deviceNo = 0;
    info.mac = "00.AB.zz.65.ff.fe";
    info.gate = "192.168.010.1";
    info.areaServer = "10.x.3";
    EXPECT_EQ(deviceNumberOf(info), 65534);
    EXPECT_EQ(hex(macTextToBytes(info)), "00 ab 00 65 ff fe");
    EXPECT_EQ(hex(ipTextToBytes(info, AddressField::gate)), "c0 a8 0a 01");
    EXPECT_EQ(hex(ipTextToBytes(info, AddressField::areaServer)), "0a 00 03 00");
}

TEST(DeviceInfo, SerialAndVersionTextsFollowFormAndBoard) {
    DeviceUIInfo info;
    std::ranges::copy(std::string_view{"0000000000000425"}, info.serial.begin());
    EXPECT_EQ(deviceSerialText(info), "0000000000000425");
    info.blockForm = 1;
    EXPECT_EQ(deviceSerialText(info), "0846443208464432"); // 0x30303030 is 808464432

    info.ver = "9";
    info.boardType = 255;
    EXPECT_EQ(hardwareVersionText(info), "9-orrin-A");
    info.boardType = 1;
    info.variant = 3;
    EXPECT_EQ(hardwareVersionText(info), "9-unknown");
}

} // namespace
} // namespace Q7
