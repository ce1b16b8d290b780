#include "hardware_q7/doorservice/services/verification/OnlineVerification.h"

#include "hardware_q7/doorservice/utility/Encoding.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "platform/File.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// A bitmap of 2 x 2 pixels, 24 bits each.
const std::string tinyBitmap{
    "BM\x46\0\0\0\0\0\0\0\x36\0\0\0"
    "\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0\x13\x0B\0\0\x13\x0B\0\0\0\0\0\0\0\0\0\0"
    "\xFF\0\0\0\xFF\0\0\0"
    "\0\0\xFF\xFF\xFF\xFF\0\0",
    70};

class OnlineVerification : public testing::Test {
protected:
    OnlineVerification() {
        openLogFile("run.log");
        serviceDebug = true;
    }
    ~OnlineVerification() override { serviceDebug = false; }

    // The service's configuration is the local one here.
    void configure(const std::string& text) const { site.write("config.ini", text); }

    // Asks about the card; the answer starts as "untouched".
    static std::pair<bool, std::string> ask(const std::string& cardNo) {
        PassRecord record;
        record.cardNo = cardNo;
        return ask(record);
    }
    static std::pair<bool, std::string> ask(const PassRecord& record) {
        std::string answer = "untouched";
        const bool passed = verifyOnline(record, answer);
        return {passed, answer};
    }

    // With each CR LF as a line feed.
    std::string log() const { return platform::fromCrLf(site.read("run.log")); }

    const test::TestSite site;
    test::HttpServer server;
};

TEST(Md5Hex, GivesTheDigestsOfTheStandard) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(md5Hex(asBytes(text)), digest) << text;
}

TEST_F(OnlineVerification, TheSignedRequestEncodesItsValuesSignsThemPlainAndNeverShowsTheKey) {
    configure("[app5]\nenabled=1\njgdm=ORG/7\nkey=s3cret\nonline-url=" + server.url("/check?d=%s") +
              "\n[common]\nonline-success-flag=OK\n");
    server.answer({200, "OK"});

    EXPECT_EQ(ask("A1|B&C 9"), std::pair(true, std::string{"OK"}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "GET");
    // The signature is the MD5 of "201", "A1|B&C 9", "ORG/7" and "s3cret" one after the other.
    EXPECT_EQ(requests[0].target, "/check?d=201|A1%7CB%26C%209|ORG%2F7|24e9472a8704b10b0fed845df3cf993b");
    EXPECT_THAT(log(), HasSubstr("/check?d=201|A1%7CB%26C%209|ORG%2F7|24e9472a8704b10b0fed845df3cf993b\n"));
    EXPECT_THAT(log(), HasSubstr("\nremote call return 0=OK\n"));
    EXPECT_THAT(log(), Not(HasSubstr("s3cret")));
}

TEST_F(OnlineVerification, TheSignedTextsAreReadAgainUntilTheirUrlIsSetAndThenKept) {
    configure("[app5]\nenabled=1\njgdm=ORG/7\nkey=other\n");
    EXPECT_EQ(ask("A1|B&C 9"), std::pair(false, std::string{}));

    configure("[app5]\nenabled=1\njgdm=ORG/7\nkey=other\nzjlx=202\nonline-url=" + server.url("/s/%s") + "\n");
    ask("A1|B&C 9");
    configure("[app5]\nenabled=1\nzjlx=203\nonline-url=" + server.url("/changed/%s") + "\n");
    ask("A1|B&C 9");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].target, "/s/202|A1%7CB%26C%209|ORG%2F7|57f2dc1737dde9251720a49cc3063ee5");
    EXPECT_EQ(requests[0].target, requests[1].target);
}

TEST_F(OnlineVerification, ACardQueryPutsTheEncodedNumberIntoTheUrl) {
    configure("[common]\nonline-url=" + server.url("/q?x=1&card=%s") + "\nonline-success-flag=pass\n");
    server.answerInTurn({{200, "pass"}, {500, "pass"}});

    EXPECT_EQ(ask("12 34&x=%"), std::pair(true, std::string{"pass"}));
    EXPECT_EQ(ask("1001"), std::pair(false, std::string{}));
    EXPECT_EQ(server.requests().at(0).target, "/q?x=1&card=12%2034%26x%3D%25");
}

TEST_F(OnlineVerification, AFormEncodesOnlyWhatWouldChangeItsMeaning) {
    configure("[common]\nonline-url=" + server.url("/post") + "\nonline-mode=1\nonline-success-flag=OK\n");
    server.answer({200, "OK"});

    EXPECT_EQ(ask("1%2&3+4 =5\t|\x7F卡"), std::pair(true, std::string{"OK\r\n"}));
    EXPECT_EQ(server.requests().at(0).method, "POST");
    EXPECT_EQ(server.requests().at(0).body, "data=1%252%263%2B4 =5%09|%7F卡");
}

PassRecord holder(const std::string& cardNo) {
    PassRecord record;
    record.cardNo = cardNo;
    record.name = "张三&";
    record.sex = "男";
    record.nation = "汉";
    record.birthday = "19900101";
    record.address = "北京市+1";
    record.validFrom = "20200101";
    record.validTo = "20300101";
    record.issuer = "公安局";
    DeviceBlock& device = record.device;
    device.deviceId = "7";
    device.resultCode = "0";
    device.reader = "2";
    device.door = "1";
    device.direction = "1";
    device.deviceName = "Main gate";
    return record;
}

const std::string holderFields =
    "data=110101199001011234|张三%26|男|汉|19900101|北京市%2B1|20200101|20300101|公安局|7|Main gate|2|1|1|0";

TEST_F(OnlineVerification, TheHolderFormCarriesFifteenFieldsInTheirOrder) {
    configure("[common]\nonline-url=" + server.url("/post") + "\nonline-mode=2\nonline-success-flag=OK\n");
    ask(holder("110101199001011234"));
    EXPECT_EQ(server.requests().at(0).body, holderFields);
}

TEST_F(OnlineVerification, ThePhotoFollowsTheFieldsAsItsBase64TextAsItStands) {
    configure("[common]\nonline-url=" + server.url("/post") + "\nonline-mode=3\nonline-success-flag=OK\n");
    site.write("img/110101199001011234.jpg", "\xFF\xD8JPEG+/\xFF\xD9");

    ask(holder("110101199001011234"));
    EXPECT_EQ(server.requests().at(0).body, holderFields + "|/9hKUEVHKy//2Q==");
    EXPECT_THAT(log(), Not(HasSubstr("没有找到身份证头像")));
}

TEST_F(OnlineVerification, APhotoIsMadeOnceFromTheBitmapWhenItsJpegIsMissing) {
    configure("[common]\nonline-url=" + server.url("/post") + "\nonline-mode=3\n");
    site.write("img/110101199001011234.bmp", tinyBitmap);

    ask(holder("110101199001011234"));
    const std::string jpeg = site.read("img/110101199001011234.jpg");
    ASSERT_THAT(jpeg, testing::StartsWith("\xFF\xD8"));
    site.write("img/110101199001011234.bmp", "no longer a bitmap");
    ask(holder("110101199001011234"));

    const std::string expected = holderFields + "|" + base64Encode(asBytes(jpeg));
    EXPECT_THAT(server.requests(), ElementsAre(testing::Field(&test::HttpRequest::body, expected),
                                               testing::Field(&test::HttpRequest::body, expected)));
}

TEST_F(OnlineVerification, WithoutAPhotoTheFormEndsWithItsSeparatorAndTheLogSaysWhy) {
    configure("[common]\nonline-url=" + server.url("/post") + "\nonline-mode=3\n");
    site.write("img/x.jpg", "\xFF\xD8 not the holder's");
    site.write("img/110101199001011234.jpg", "");

    ask(holder("110101199001011234"));
    ask(holder("../img/x"));
    EXPECT_EQ(server.requests().at(0).body, holderFields + "|");
    EXPECT_THAT(server.requests().at(1).body, testing::EndsWith("|0|"));
    EXPECT_EQ(test::countOf("没有找到身份证头像，检查img目录及配置选项-数据-是否解析图片\n", log()), 2);
}

TEST_F(OnlineVerification, AnUnknownModeAsksNobodyAndPassesNobody) {
    configure("[common]\nonline-url=" + server.url("/post") + "\nonline-mode=7\nonline-success-flag=;\n");
    EXPECT_EQ(ask("1001"), std::pair(false, std::string{}));
    EXPECT_THAT(server.requests(), IsEmpty());
}

TEST_F(OnlineVerification, WithoutACardNumberOrAUrlNothingIsAskedAndTheAnswerStays) {
    configure("[common]\nonline-url=" + server.url("/q?c=%s") + "\n");
    EXPECT_EQ(ask(""), std::pair(false, std::string{"untouched"}));
    EXPECT_THAT(server.requests(), IsEmpty());
}

TEST_F(OnlineVerification, WithoutAnyUrlTheCheckIsOffAndTheAnswerStays) {
    configure("[common]\nonline-url=\n[app5]\nenabled=0\n");
    EXPECT_FALSE(isOnlineCheckOn());
    EXPECT_EQ(ask("1001"), std::pair(false, std::string{"untouched"}));
}

struct FlagCase {
    std::string flag;
    std::string answer; // the server's body; the form's answer gains a CR LF
    bool passes;
};

void PrintTo(const FlagCase& given, std::ostream* out) {
    *out << "flag " << given.flag << ", answer " << given.answer;
}

class SuccessFlag : public OnlineVerification, public testing::WithParamInterface<FlagCase> {};

TEST_P(SuccessFlag, DecidesByTheWholeFlagOrOneOfItsItems) {
    const FlagCase& given = GetParam();
    configure("[common]\nonline-url=" + server.url("/post") + "\nonline-mode=1\nonline-success-flag=" + given.flag +
              "\n");
    server.answer({200, given.answer});
    EXPECT_EQ(ask("1001").first, given.passes);
}

INSTANTIATE_TEST_SUITE_P(Cases, SuccessFlag,
                         testing::Values(FlagCase{"OK", "OK", true}, FlagCase{"OK", "result=OK", true},
                                         FlagCase{"OK", "ok", false}, FlagCase{"pass;allow", "allow", true},
                                         FlagCase{"pass;allow", "allowed", false},
                                         FlagCase{"pass|allow", "we allow you", true},
                                         FlagCase{"pass|allow", "we deny you", false}, FlagCase{"", "anything", false},
                                         FlagCase{"pass;;", "\n", false}, FlagCase{"a||b", "x", false}));

TEST_F(OnlineVerification, AnEmptyItemMatchesNothingAndTheExactMatchIgnoresOnlyTheFinalLineEnd) {
    configure("[common]\nonline-success-flag=pass;;allow|deny\n");
    EXPECT_FALSE(matchOnlineFlagExact(""));
    EXPECT_FALSE(matchOnlineFlagExact("\r\n"));
    EXPECT_TRUE(matchOnlineFlagExact("pass"));
    EXPECT_TRUE(matchOnlineFlagExact("pass\r\n"));
    EXPECT_FALSE(matchOnlineFlagExact("pass\r\n\r\n"));
    EXPECT_FALSE(matchOnlineFlagExact("allow"));
    EXPECT_TRUE(matchOnlineFlagExact("allow|deny\n"));

    EXPECT_TRUE(matchOnlineFlagContains("no, deny"));
    EXPECT_TRUE(matchOnlineFlagContains("xpass;;allowx"));
    EXPECT_FALSE(matchOnlineFlagContains("pass"));
    EXPECT_FALSE(matchOnlineFlagContains(""));
}

} // namespace
} // namespace Q7
