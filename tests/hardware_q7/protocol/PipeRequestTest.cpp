#include "hardware_q7/protocol/PipeRequest.h"

#include "tests/support/Frames.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::hex;

TEST(PipeRequest, HeadHoldsItsFieldsAtTheirOffsetsAndThePayloadFollows) {
    const auto request = encodePipeRequest({"10.0.0.7:65534", "0", 2000, 1, 0x01020304}, test::bytes("55 aa"));
    ASSERT_TRUE(request);
    test::Frame expected = test::text("10.0.0.7:65534");
    expected.resize(24);
    expected.push_back('0');
    expected.resize(44);
    const test::Frame tail = test::bytes("d0 07 00 00 01 00 00 00 04 03 02 01 55 aa");
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(hex(*request), hex(expected));

    const auto header = decodePipeRequestHeader(*request);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->target, "10.0.0.7:65534");
    EXPECT_EQ(header->selector, "0");
    EXPECT_EQ(header->timeoutMs, 2000U);
    EXPECT_EQ(header->expectedAnswers, 1U);
    EXPECT_EQ(header->command, 0x01020304U);
}

TEST(PipeRequest, TextsThatLeaveNoRoomForTheirZeroAreRefused) {
    EXPECT_TRUE(encodePipeRequest({std::string(23, '9'), std::string(19, 'g')}, {}));
    EXPECT_FALSE(encodePipeRequest({std::string(24, '9'), ""}, {}));
    EXPECT_FALSE(encodePipeRequest({"0", std::string(20, 'g')}, {}));
    EXPECT_FALSE(encodePipeRequest({std::string("1\0002", 3), ""}, {}));
}

TEST(PipeRequest, HeadsThatAreShortOrUnendedDoNotDecode) {
    test::Frame request(56, 0);
    EXPECT_TRUE(decodePipeRequestHeader(request));
    EXPECT_FALSE(decodePipeRequestHeader(std::span{request}.first(55)));

    test::Frame unendedTarget = request;
    std::fill_n(unendedTarget.begin(), 24, '1');
    EXPECT_FALSE(decodePipeRequestHeader(unendedTarget));

    test::Frame unendedSelector = request;
    std::fill_n(unendedSelector.begin() + 24, 20, 'g');
    EXPECT_FALSE(decodePipeRequestHeader(unendedSelector));

    unendedSelector[43] = 0;
    const auto header = decodePipeRequestHeader(unendedSelector);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->selector, std::string(19, 'g'));
}

} // namespace
} // namespace Q7
