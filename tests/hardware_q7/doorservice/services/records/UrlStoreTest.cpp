#include "hardware_q7/doorservice/services/records/RecordStores.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::HttpReply;
using testing::ElementsAre;
using testing::IsEmpty;
using enum RecordFate;

class UrlStoreTest : public testing::Test {
protected:
    void useTemplate(const std::string& target) const {
        site.write("config.ini", "[common]\nsave-rec-url=" + server.url(target) + "\n");
    }

    std::vector<std::string> targets() const {
        std::vector<std::string> seen;
        for (const test::HttpRequest& request : server.requests())
            seen.push_back(request.target);
        return seen;
    }

    test::TestSite site;
    test::HttpServer server;
};

RecordBatch cards(int count) {
    RecordBatch batch(static_cast<std::size_t>(count));
    for (int at = 0; at < count; ++at)
        batch[static_cast<std::size_t>(at)].cardNo = std::to_string(at + 1);
    return batch;
}

TEST_F(UrlStoreTest, A2xxDeliversA4xxRefusesAndAny3xx5xxOrNoAnswerAsksForAnotherAttempt) {
    useTemplate("/rec?card=%s");
    server.answerInTurn({{200}, {204}, {304}, {399}, {400}, {404}, {499}, {500}, {503}});
    EXPECT_THAT(sendRecordsToUrl(cards(9)),
                ElementsAre(stored, stored, retry, retry, refused, refused, refused, retry, retry));
    EXPECT_THAT(targets(), ElementsAre("/rec?card=1", "/rec?card=2", "/rec?card=3", "/rec?card=4", "/rec?card=5",
                                       "/rec?card=6", "/rec?card=7", "/rec?card=8", "/rec?card=9"));
    EXPECT_EQ(server.requests().at(0).method, "GET");
}

// The final answer decides, after up to five redirects to http or https; one that cannot be followed is no answer.
TEST_F(UrlStoreTest, ARedirectIsFollowedAndTheFinalAnswerDecides) {
    useTemplate("/rec?card=%s");
    const auto to = [](const std::string& place) { return HttpReply{302, "", {{"Location", place}}}; };
    std::vector<HttpReply> replies{to("/final?card=1"),
                                   {200},
                                   {301, "moved", {{"Location", server.url("/moved")}}},
                                   {500},
                                   {307, "", {{"Location", "/gone"}}},
                                   {404}};
    for (int hop = 1; hop <= 5; ++hop)
        replies.push_back(to("/hop" + std::to_string(hop)));
    replies.push_back({204});
    server.answerInTurn(replies);
    EXPECT_THAT(sendRecordsToUrl(cards(4)), ElementsAre(stored, retry, refused, stored));
    EXPECT_THAT(targets(), ElementsAre("/rec?card=1", "/final?card=1", "/rec?card=2", "/moved", "/rec?card=3", "/gone",
                                       "/rec?card=4", "/hop1", "/hop2", "/hop3", "/hop4", "/hop5"));

    for (const std::string& place : {std::string{"/again"}, "ftp://127.0.0.1:" + std::to_string(server.port()) + "/"}) {
        server.answer(to(place));
        EXPECT_THAT(sendRecordsToUrl(cards(2)), ElementsAre(unreached, unreached)) << place;
    }
    EXPECT_EQ(targets().size(), 12U + 6U + 1U);
}

TEST_F(UrlStoreTest, EachValueIsPercentEncodedInItsOwnPlace) {
    useTemplate("/rec?card=%s&time=%s&kind=%s&dev=%s&door=%s&reader=%s&dir=%s&info=%s&more=%s");
    PassRecord record;
    record.cardNo = "A&B 1";
    record.timeText = "2024-03-09 07:05:30";
    record.openKind = "1";
    record.device.deviceId = "D-7";
    record.device.door = "2";
    record.device.reader = "1";
    record.device.direction = "1";
    record.info = "张三/x~y_z.";
    EXPECT_THAT(sendRecordsToUrl({record}), ElementsAre(stored));
    EXPECT_THAT(targets(), ElementsAre("/rec?card=A%26B%201&time=2024-03-09%2007%3A05%3A30"
                                       "&kind=%B7%FE%CE%F1%D7%D4%B6%AF%BF%AA%C3%C5&dev=D-7&door=2&reader=1&dir=1"
                                       "&info=%D5%C5%C8%FD%2Fx~y_z.&more="));
}

TEST_F(UrlStoreTest, AfterNoAnswerTheRestOfTheBatchWaitsForTheNextAttempt) {
    useTemplate("/rec?card=%s");
    server.answerInTurn({{200}, {503}, {404}, {200, "", {}, {}, HttpReply::Ending::closeAtOnce}});
    EXPECT_THAT(sendRecordsToUrl(cards(6)), ElementsAre(stored, retry, refused, unreached, unreached, unreached));
    EXPECT_THAT(targets(), ElementsAre("/rec?card=1", "/rec?card=2", "/rec?card=3", "/rec?card=4"));

    // The next attempt carries only what was not delivered or refused.
    const RecordBatch again{cards(6)[1], cards(6)[3], cards(6)[4], cards(6)[5]};
    EXPECT_THAT(sendRecordsToUrl(again), ElementsAre(stored, stored, stored, stored));
    EXPECT_THAT(targets(), testing::SizeIs(8));
}

TEST_F(UrlStoreTest, ThePassingHeadOfA2xxDeliversWhateverBecomesOfItsBody) {
    useTemplate("/rec?card=%s");
    const std::string body(4096, 'b');
    server.answerInTurn({{200, std::string((1 << 20) + 1, 'a')},
                         {200, body, {}, {}, HttpReply::Ending::closeMidBody},
                         {302, body, {{"Location", "/elsewhere"}}, {}, HttpReply::Ending::closeMidBody},
                         {200, body, {}, {}, HttpReply::Ending::closeMidBody}});
    EXPECT_THAT(sendRecordsToUrl(cards(3)), ElementsAre(stored, stored, stored));
    EXPECT_THAT(targets(), ElementsAre("/rec?card=1", "/rec?card=2", "/rec?card=3", "/elsewhere"));
}

TEST_F(UrlStoreTest, WithoutAUrlNothingIsSent) {
    EXPECT_THAT(sendRecordsToUrl(cards(2)), ElementsAre(retry, retry));
    EXPECT_THAT(sendRecordsToUrl({}), IsEmpty());
    EXPECT_THAT(server.requests(), IsEmpty());
}

} // namespace
} // namespace Q7
