#include "hardware_q7/doorservice/utility/HttpClient.h"

#include "hardware_q7/doorservice/utility/HttpTransfer.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/UrlText.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

// Name lookups of one name hang until a test lets them go, within a bound; the others go to the system's own. There
// is no slow name server to be had on loopback.
namespace {

constexpr std::string_view slowName = "slow-lookup.invalid";

struct SlowLookups {
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    bool released = false;
};

SlowLookups& slowLookups() {
    static SlowLookups lookups;
    return lookups;
}

} // namespace

// The C library's declaration names its parameters with names reserved to it.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** found) {
    if (node != nullptr && node == slowName) {
        SlowLookups& lookups = slowLookups();
        std::unique_lock guard{lookups.lock};
        ++lookups.started;
        lookups.changed.notify_all();
        lookups.changed.wait_for(guard, std::chrono::seconds{10}, [&] { return lookups.released; });
        return EAI_NONAME;
    }
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next(node, service, hints, found);
}

namespace Q7 {
namespace {

using test::HttpReply;
using Ending = HttpReply::Ending;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class HttpClientTest : public testing::Test {
protected:
    test::TestSite site;
    test::HttpServer server;
};

// Every byte value, zero included, over and over.
std::string bodyOf(std::size_t size) {
    std::string body;
    for (std::size_t at = 0; at < size; ++at)
        body += static_cast<char>(at * 7 % 256);
    return body;
}

TEST_F(HttpClientTest, BodiesOfAnySizeArriveWhole) {
    for (const std::size_t size : {0U, 1U, 1023U, 1024U, 1025U, 2048U, 4099U}) {
        const std::string body = bodyOf(size);
        server.answer({200, body});
        std::string text = "before|";
        EXPECT_EQ(HttpClient::getHttpString(server.url("/list?a=1"), text), 0) << size;
        EXPECT_EQ(text, "before|" + body) << size;
        EXPECT_EQ(HttpClient::downloadToFile(server.url("/list?a=1"), "list.txt"), 0) << size;
        EXPECT_EQ(site.read("list.txt"), body) << size;
    }
    const test::HttpRequest first = server.requests().at(0);
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.target, "/list?a=1");
    EXPECT_EQ(first.header("User-Agent"), "HttpClient");
}

TEST_F(HttpClientTest, AnAnswerOtherThan200LeavesTheTextAndTheFileAsTheyWere) {
    site.write("list.txt", "old list");
    for (const int status : {201, 204, 301, 404, 500}) {
        server.answer({status, "new list"});
        std::string text = "kept";
        EXPECT_EQ(HttpClient::getHttpString(server.url(), text), -1) << status;
        EXPECT_EQ(text, "kept") << status;
        EXPECT_EQ(HttpClient::downloadToFile(server.url(), "list.txt"), -1) << status;
        EXPECT_EQ(site.read("list.txt"), "old list") << status;
    }
    EXPECT_EQ(server.requests().size(), 10U);
}

TEST_F(HttpClientTest, AnAnswerBeyondItsLimitFails) {
    constexpr std::size_t limit = 1 << 20;
    std::string text;
    server.answer({200, std::string(limit, 'a')});
    EXPECT_EQ(HttpClient::getHttpString(server.url(), text), 0);
    EXPECT_EQ(text.size(), limit);
    server.answer({200, std::string(limit + 1, 'a')});
    text.clear();
    EXPECT_EQ(HttpClient::getHttpString(server.url(), text), -1);
    EXPECT_EQ(text, "");
}

TEST_F(HttpClientTest, ADownloadThatBreaksOffLeavesTheOldFile) {
    site.write("list.txt", "old list");
    for (const Ending ending : {Ending::closeMidBody, Ending::closeAtOnce}) {
        server.answer({200, bodyOf(4096), {}, milliseconds{0}, ending});
        EXPECT_EQ(HttpClient::downloadToFile(server.url(), "list.txt"), -1);
        EXPECT_EQ(site.read("list.txt"), "old list");
    }
    EXPECT_EQ(server.requests().size(), 2U);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreRequestedAlsoOnARedirect) {
    const std::string port = std::to_string(server.port());
    for (const std::string& url : {"ftp://127.0.0.1:" + port + "/x", "gopher://127.0.0.1:" + port + "/x",
                                   "127.0.0.1:" + port + "/x", std::string{"file:///etc/hostname"}}) {
        std::string text;
        EXPECT_EQ(HttpClient::getHttpString(url, text), -1) << url;
        EXPECT_EQ(text, "") << url;
    }
    EXPECT_THAT(server.requests(), testing::IsEmpty());

    server.answerInTurn({{302, "", {{"Location", server.url("/moved")}}}, {200, "moved list"}});
    std::string text;
    EXPECT_EQ(HttpClient::getHttpString(server.url(), text), 0);
    EXPECT_EQ(text, "moved list");

    // The library would follow a redirect to ftp by itself; the listener shows whether it tried.
    const platform::FileDescriptor ftp{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(ftp.get(), reinterpret_cast<const sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(ftp.get(), 4), 0);
    ASSERT_EQ(::getsockname(ftp.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    server.answer({302, "", {{"Location", "ftp://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/list"}}});
    text.clear();
    EXPECT_EQ(HttpClient::getHttpString(server.url(), text), -1);
    EXPECT_EQ(text, "");
    pollfd connected{ftp.get(), POLLIN, 0};
    EXPECT_EQ(::poll(&connected, 1, 0), 0);
}

TEST_F(HttpClientTest, ASilentServerTimesOut) {
    server.answer({200, "late", {}, milliseconds{10'000}});
    const HttpLimits limits{milliseconds{200}, milliseconds{200}, milliseconds{5'000}, 1024};
    const auto start = Clock::now();
    EXPECT_EQ(exchange({server.url(), std::nullopt}, limits), std::nullopt);
    EXPECT_LT(Clock::now() - start, milliseconds{2'000});

    site.write("config.ini", "[common]\nonline-url=" + server.url() + "\nonline-timeouts=300\n");
    const auto posted = Clock::now();
    EXPECT_EQ(HttpClient::postForm("a=1"), "");
    EXPECT_LT(Clock::now() - posted, milliseconds{3'000});
    EXPECT_EQ(server.requests().size(), 2U);
}

TEST(FormTarget, SplitsServerPortAndObject) {
    struct Case {
        std::string url;
        bool secure;
        std::string userInfo, server;
        std::uint16_t port;
        std::string object;
    };
    for (const Case& c : std::vector<Case>{
             {"http://host:8080", false, "", "host", 8080, "/"},
             {"http://host:8080/", false, "", "host", 8080, "/"},
             {"https://host/a/b?x=1", true, "", "host", 0, "/a/b?x=1"},
             {"HTTPS://host:/a", true, "", "host", 0, "/a"},
             {"http://host:81:82/a", false, "", "host", 81, "/a"},
             {"http://host:70000/", false, "", "host", 4464, "/"},
             {"http://me:p@ss@host:81/a", false, "me:p@ss", "host", 81, "/a"},
             {"http://[::1]:8443/a", false, "", "[::1]", 8443, "/a"},
         }) {
        const auto target = formTarget(c.url);
        ASSERT_TRUE(target) << c.url;
        EXPECT_EQ(target->secure, c.secure) << c.url;
        EXPECT_EQ(target->userInfo, c.userInfo) << c.url;
        EXPECT_EQ(target->server, c.server) << c.url;
        EXPECT_EQ(target->port, c.port) << c.url;
        EXPECT_EQ(target->object, c.object) << c.url;
    }
    EXPECT_EQ(formTarget("http://me:pw@host:81/a?b")->url(), "http://me:pw@host:81/a?b");
    EXPECT_EQ(formTarget("https://host/")->url(), "https://host/");
    for (const char* url : {"host:8080/a", "ftp://host/a", "file:///etc/hostname", "//host/a"})
        EXPECT_EQ(formTarget(url), std::nullopt) << url;
}

TEST_F(HttpClientTest, PostFormSendsTheFormAndGivesEachLineWithCrLfWhateverTheStatus) {
    site.write("config.ini", "[common]\nonline-url=" + server.url("/check?a=1") + "\n");
    server.answer({500, "first\nsecond\r\nlast"});
    EXPECT_EQ(HttpClient::postForm("card=1%202&x=y"), "first\r\nsecond\r\nlast\r\n");
    server.answer({200, ""});
    EXPECT_EQ(HttpClient::postForm("card=3"), "");

    const test::HttpRequest first = server.requests().at(0);
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.target, "/check?a=1");
    EXPECT_EQ(first.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(first.header("User-Agent"), "HttpClient");
    EXPECT_EQ(first.body, "card=1%202&x=y");
    EXPECT_EQ(server.requests().size(), 2U);
}

TEST_F(HttpClientTest, TheOnlineUrlComesFromTheServiceConfigurationReadOnce) {
    const test::HttpServer elsewhere;
    setServiceDir("service");
    site.write("service/config.ini", "[common]\nonline-url=" + server.url("/check") + "\n");
    site.write("config.ini", "[common]\nonline-url=" + elsewhere.url("/local") + "\n");
    EXPECT_EQ(HttpClient::postForm("card=1"), "");
    site.write("service/config.ini", "[common]\nonline-url=" + elsewhere.url("/changed") + "\n");
    EXPECT_EQ(HttpClient::postForm("card=2"), "");
    ASSERT_EQ(server.requests().size(), 2U);
    EXPECT_EQ(server.requests().at(1).target, "/check");
    EXPECT_THAT(elsewhere.requests(), testing::IsEmpty());
}

TEST(UrlText, UserInformationIsCutFromAShownUrl) {
    for (const auto& [url, shown] : std::vector<std::pair<std::string, std::string>>{
             {"http://me:secret@host:81/a?b", "http://host:81/a?b"},
             {"http://me:secret@host:81/a?b@c", "http://c"},
             {"https://me:p@ss@host/", "https://host/"},
             {"http://me:se/cret@host/a", "http://host/a"},
             {"http://me:pa?ss@host/a", "http://host/a"},
             {"http://me:pa#ss@host/a", "http://host/a"},
             {"http://me:se/c?ret@host/a", "http://host/a"},
             {"http://me:p@ss?w@host/a", "http://host/a"},
             {"http://me:pw@[::1]:81/a", "http://[::1]:81/a"},
             // 丂 ends in the byte of "@".
             {"http://me:secret@host:81/丂/a", "http://host:81/丂/a"},
             {"http://me:丂@host/a", "http://host/a"},
             {"me:secret@host/a", "host/a"},
             {"me:se/cret@host/a", "host/a"},
             {"http://host:81/users/@me", "http://host:81/users/@me"},
             {"http://[::1]:81/users/@me", "http://[::1]:81/users/@me"},
             {"http://host:81", "http://host:81"},
             {"host/a", "host/a"},
         })
        EXPECT_EQ(withoutUserInfo(url), shown) << url;
}

TEST_F(HttpClientTest, APasswordInTheUrlNeverReachesTheOutput) {
    const std::string shown = server.url("/list");
    const std::string url = "http://me:secret@" + shown.substr(7);
    server.answer({200, "list"});
    testing::internal::CaptureStdout();
    std::string text;
    HttpClient::getHttpString(url, text);
    HttpClient::downloadToFile(url, "list.txt");
    HttpClient::downloadToFile(url, "no-such-folder/list.txt");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "getHttpString return =0, remote=" + shown + "\n" + //
                  "save local return =0, remote=" + shown + ", local=list.txt\n" +
                  "save local file fail, remote name=" + shown + ", local name=no-such-folder/list.txt\n" +
                  "save local return =-1, remote=" + shown + ", local=no-such-folder/list.txt\n");
    EXPECT_EQ(server.requests().at(0).header("Authorization"), "Basic bWU6c2VjcmV0");
}

TEST_F(HttpClientTest, FromWhenWaitsMustEndEveryRequestFailsAtOnceAlsoOneUnderWay) {
    server.answer({200, "late", {}, milliseconds{15'000}});
    auto underWay = std::async(std::launch::async, [this] {
        std::string text;
        return HttpClient::getHttpString(server.url(), text);
    });
    ASSERT_TRUE(test::eventually([this] { return server.requests().size() == 1; }));
    markStopAsked();
    ASSERT_TRUE(test::eventually(waitsMustEnd));
    const auto mustEnd = Clock::now();
    EXPECT_EQ(underWay.get(), -1);
    EXPECT_LT(Clock::now() - mustEnd, milliseconds{500});

    server.answer({200, "list"});
    std::string text;
    EXPECT_EQ(HttpClient::getHttpString(server.url(), text), -1);
    EXPECT_EQ(HttpClient::downloadToFile(server.url(), "list.txt"), -1);
    site.write("config.ini", "[common]\nonline-url=" + server.url() + "\n");
    EXPECT_EQ(HttpClient::postForm("a=1"), "");
    EXPECT_EQ(server.requests().size(), 1U);
    clearStopAsked();
}

TEST_F(HttpClientTest, ASlowNameLookupHoldsUpNeitherATimeOutNorAStop) {
    SlowLookups& lookups = slowLookups();
    const auto lookupsStarted = [&lookups](int count) {
        return test::eventually([&] {
            const std::lock_guard guard{lookups.lock};
            return lookups.started == count;
        });
    };
    const std::string url = "http://" + std::string{slowName} + ":" + std::to_string(server.port()) + "/";

    const HttpLimits limits{milliseconds{200}, milliseconds{200}, milliseconds{5'000}, 1024};
    const auto start = Clock::now();
    EXPECT_EQ(exchange({url, std::nullopt}, limits), std::nullopt);
    EXPECT_LT(Clock::now() - start, milliseconds{1'000});
    ASSERT_TRUE(lookupsStarted(1));

    auto underWay = std::async(std::launch::async, [&url] {
        std::string text;
        return HttpClient::getHttpString(url, text);
    });
    ASSERT_TRUE(lookupsStarted(2));
    markStopAsked();
    ASSERT_TRUE(test::eventually(waitsMustEnd));
    const auto mustEnd = Clock::now();
    EXPECT_EQ(underWay.get(), -1);
    EXPECT_LT(Clock::now() - mustEnd, milliseconds{500});
    clearStopAsked();

    const std::lock_guard guard{lookups.lock};
    lookups.released = true;
    lookups.changed.notify_all();
}

} // namespace
} // namespace Q7
