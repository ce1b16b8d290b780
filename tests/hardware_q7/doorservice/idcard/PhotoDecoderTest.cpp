#include "hardware_q7/doorservice/idcard/PhotoDecoder.h"

#include "hardware_q7/doorservice/idcard/IdCardReport.h"
#include "host/IdCardFunctions.h"
#include "platform/Process.h"
#include "tests/hardware_q7/doorservice/idcard/PhotoFixture.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <future>

namespace Q7 {
namespace {

namespace fs = std::filesystem;
namespace fake = test::fakeWlt;
using testing::HasSubstr;
using testing::Not;

constexpr const char* id = "11010119900101123X";

Bytes bytesOf(const std::string& data) {
    return asBytes(data);
}

void decode(const std::string& photo = fake::photo(), const std::string* target = nullptr) {
    parseImage(id, target, bytesOf(photo), false);
}

TEST(PhotoDecoder, TheLibraryDecodesInThisProcess) {
    const test::LoggedSite site;
    test::installFakeLibrary();
    const std::string target = "id.bmp";
    decode(fake::photo(), &target);
    EXPECT_EQ(site.read("img/11010119900101123X.bmp"), test::expectedBitmap());
    EXPECT_EQ(site.read("bmp/11010119900101123X.bmp"), test::expectedBitmap());
    EXPECT_EQ(site.read("id.bmp"), test::expectedBitmap());
    EXPECT_EQ(site.read("11010119900101123X__.wlt"), fake::photo());
    EXPECT_FALSE(fs::exists("11010119900101123X__.bmp"));
    EXPECT_THAT(site.log(), HasSubstr("do parse(local) return 1"));
}

TEST(PhotoDecoder, TheProgramDecodesBesideTheServiceAndKeepsRunning) {
    const test::LoggedSite site;
    test::installFakeProgram();
    decode();
    EXPECT_EQ(site.read("img/11010119900101123X.bmp"), test::expectedBitmap());
    const int decoder = std::stoi(site.read("dewlt.pid"));
    EXPECT_EQ(isProcessAlive(decoder), 0);

    parseImage("110101199001011234", nullptr, bytesOf(fake::photo(fake::decodable, 1, 2, 3)), false);
    EXPECT_EQ(test::hex(asBytes(site.read("img/110101199001011234.bmp").substr(54))), "01 02 03 01 02 03 00 00");
    EXPECT_EQ(test::countOf("start wlt service", site.log()), 1);
    EXPECT_EQ(std::stoi(site.read("dewlt.pid")), decoder);
    EXPECT_THAT(site.log(), HasSubstr("do parse(service) return 1"));
}

TEST(PhotoDecoder, AProgramThatEndedIsStartedAgain) {
    const test::LoggedSite site;
    test::installFakeProgram();
    decode();
    const int first = std::stoi(site.read("dewlt.pid"));
    platform::killProcess(first);
    ASSERT_TRUE(test::eventually([&] { return isProcessAlive(first) != 0; }));

    parseImage("110101199001011234", nullptr, bytesOf(fake::photo()), false);
    EXPECT_EQ(site.read("img/110101199001011234.bmp"), test::expectedBitmap());
    EXPECT_EQ(test::countOf("start wlt service", site.log()), 2);
    EXPECT_NE(std::stoi(site.read("dewlt.pid")), first);
}

TEST(PhotoDecoder, ABitmapLaterThanASecondIsAFailedDecode) {
    const test::LoggedSite site;
    test::installFakeProgram();
    decode(fake::photo(fake::late));
    EXPECT_THAT(site.log(), HasSubstr("do parse(service) return -1"));
    EXPECT_FALSE(fs::exists("img/11010119900101123X.bmp"));
    EXPECT_TRUE(test::eventually([] { return fs::exists("11010119900101123X__.bmp"); }));
    EXPECT_FALSE(fs::exists("img/11010119900101123X.bmp"));
}

TEST(PhotoDecoder, ADecodeWhileAnotherRunsIsTurnedAwayAtOnce) {
    const test::LoggedSite site;
    test::installFakeProgram();
    auto slow = std::async(std::launch::async,
                           [] { return parse2ndBmp_implement("slow__.wlt", bytesOf(fake::photo(fake::late))); });
    ASSERT_TRUE(test::eventually([&] { return site.log().find("start wlt service") != std::string::npos; }));
    EXPECT_EQ(parse2ndBmp_implement("other__.wlt", bytesOf(fake::photo())), 0);
    EXPECT_FALSE(fs::exists("other__.wlt"));
    EXPECT_EQ(slow.get(), -1);
}

TEST(PhotoDecoder, ACachedBitmapIsCopiedInsteadOfDecoded) {
    const test::LoggedSite site;
    test::installFakeLibrary();
    site.write("bmp/11010119900101123X.bmp", "cached");
    const std::string target = "id.bmp";
    decode(fake::photo(), &target);
    EXPECT_EQ(site.read("img/11010119900101123X.bmp"), "cached");
    EXPECT_EQ(site.read("id.bmp"), "cached");
    EXPECT_THAT(site.log(), HasSubstr("image exists, IGNORE parseImage, id=11010119900101123X, param=id.bmp, path=" +
                                      site.path().string() + "\r\n"));
    EXPECT_THAT(site.log(), Not(HasSubstr("will parse")));

    site.write("img/11010119900101123X.bmp", "newer");
    EXPECT_EQ(copyCachedImage(id, ""), 0);
    EXPECT_EQ(site.read("bmp/11010119900101123X.bmp"), "newer");
    EXPECT_EQ(copyCachedImage("110101199001011234", "id.bmp"), -1);
}

TEST(PhotoDecoder, PhotosThatAreNoneOrDamagedAreNotDecoded) {
    const test::LoggedSite site;
    test::installFakeLibrary();
    std::string run = fake::photo();
    run.replace(100, 12, 12, 'A');
    std::string almostRun = fake::photo();
    almostRun.replace(100, 11, 11, 'A');
    EXPECT_TRUE(isBadWlt(bytesOf(run)));
    EXPECT_FALSE(isBadWlt(bytesOf(almostRun)));

    const std::vector<std::string> photos{std::string(1024, '\0'), "WLx" + fake::photo().substr(3), run};
    for (const std::string& photo : photos) {
        EXPECT_EQ(parse2ndBmp_implement("bad__.wlt", bytesOf(photo)), 0);
        EXPECT_FALSE(fs::exists("bad__.wlt"));
    }
    EXPECT_EQ(parse2ndBmp_implement("almost__.wlt", bytesOf(almostRun)), 1);
}

TEST(PhotoDecoder, AnUndecodablePhotoLeavesNoBitmapAndWithParseImage2NoWlt) {
    const test::LoggedSite site;
    site.write("config.ini", "[data]\nparse-image=2\n");
    test::installFakeProgram();
    decode(fake::photo(fake::undecodable));
    EXPECT_THAT(site.log(), HasSubstr("do parse(service) return -1"));
    EXPECT_FALSE(fs::exists("img/11010119900101123X.bmp"));
    EXPECT_FALSE(fs::exists("11010119900101123X__.wlt"));
}

TEST(PhotoDecoder, ParseImage2LeavesTheLibraryUnused) {
    const test::LoggedSite site;
    site.write("config.ini", "[data]\nparse-image=2\n");
    test::installFakeLibrary();
    EXPECT_EQ(loadGetBmp(), nullptr);
    decode();
    EXPECT_FALSE(fs::exists("img/11010119900101123X.bmp"));
    EXPECT_FALSE(fs::exists("11010119900101123X__.wlt"));
}

TEST(PhotoDecoder, WithoutADecoderThereIsNoPhoto) {
    const test::LoggedSite site;
    decode();
    EXPECT_EQ(loadGetBmp(), nullptr);
    EXPECT_FALSE(fs::exists("img/11010119900101123X.bmp"));
    EXPECT_FALSE(fs::exists("11010119900101123X__.wlt"));
}

TEST(PhotoDecoder, ALibraryThatDoesNotLoadGivesNoPhoto) {
    const test::LoggedSite site;
    site.write("WltRS.dll", "MZ not for Linux");
    decode();
    EXPECT_EQ(loadGetBmp(), nullptr);
    EXPECT_FALSE(fs::exists("img/11010119900101123X.bmp"));
    EXPECT_THAT(site.log(), HasSubstr("load WltRS.dll failed"));
}

TEST(PhotoDecoder, WithParseImage0AControllersPhotoIsStoredOnceUndecoded) {
    const test::LoggedSite site;
    site.write("config.ini", "[data]\nparse-image=0\n");
    test::installFakeLibrary();
    decode(fake::photo(fake::decodable, 1, 1, 1));
    decode(fake::photo(fake::decodable, 2, 2, 2));
    EXPECT_EQ(site.read("img/11010119900101123X.wlt"), fake::photo(fake::decodable, 1, 1, 1));
    EXPECT_FALSE(fs::exists("img/11010119900101123X.bmp"));

    parseImage(id, nullptr, bytesOf(fake::photo()), true);
    EXPECT_EQ(site.read("img/11010119900101123X.bmp"), test::expectedBitmap());
}

TEST(PhotoDecoder, AnIdNumberThatIsNoPlainNameGetsNoPhoto) {
    const test::LoggedSite site;
    fs::create_directory("inner");
    fs::current_path("inner");
    test::installFakeLibrary();
    site.write("inner/config.ini", "[data]\nparse-image=0\n");
    for (const bool local : {false, true}) {
        for (const std::string number : {"..", ".", "../x", "..\\x", "a/b", "a:b", "a\nb"})
            parseImage(number, nullptr, bytesOf(fake::photo()), local);
    }
    EXPECT_EQ(test::countOf("id is no plain name, IGNORE parseImage", site.log()), 14);
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator{site.path()})
        files.push_back(fs::relative(entry.path(), site.path()));
    std::ranges::sort(files);
    EXPECT_EQ(files, (std::vector<fs::path>{"inner", "inner/WltRS.dll", "inner/bmp", "inner/config.ini", "inner/img",
                                            "run.log"}));
    EXPECT_EQ(photoFileOf("../x"), "");
    EXPECT_EQ(photoFileOf(id), ".\\img\\11010119900101123X.bmp");
}

TEST(PhotoDecoder, TheHostsDecoderIsTheModulesOwn) {
    const test::LoggedSite site;
    test::installFakeLibrary();
    photoDecoder = &host::parse2ndBmp;
    decode();
    EXPECT_FALSE(fs::exists("img/11010119900101123X.bmp"));

    serveHostIdCardFunctions();
    decode();
    EXPECT_EQ(site.read("img/11010119900101123X.bmp"), test::expectedBitmap());
    withdrawHostIdCardFunctions();
    EXPECT_EQ(host::parse2ndBmp("x__.wlt", bytesOf(fake::photo())), 0);
}

} // namespace
} // namespace Q7
