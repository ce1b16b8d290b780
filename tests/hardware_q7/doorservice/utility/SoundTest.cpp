#include "hardware_q7/doorservice/utility/Sound.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <future>

#include <sys/wait.h>

namespace Q7 {
namespace {

using test::eventually;
using test::utf8;

// Both programs note their arguments and then do as the test says.
class Sound : public testing::Test {
protected:
    void install(const std::string& settings, const std::string& then) {
        site.write("config.ini", settings);
        for (const char* program : {"bin/aplay", "bin/espeak-ng"})
            site.writeScript(program, "printf '<%s>' \"$@\" >>heard\n" + then);
        test::putFirstOnPath(site.path() / "bin");
    }

    bool hears(const std::string& arguments) const {
        return eventually([&] { return site.read("heard") == arguments; });
    }

    void TearDown() override {
        stopSounds();
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child is left";
    }

    const test::TestSite site;
};

TEST_F(Sound, ANewSoundCutsOffTheOneThatPlays) {
    install("", "exec sleep 600");
    site.write(utf8(u8"wav/通过.wav"), "");
    site.write("-b.wav", "");

    playSoundFile(".\\missing.wav");
    playSoundFile(".\\wav\\通过.wav");
    const std::string first = utf8(u8"<-q><--><./wav/通过.wav>");
    ASSERT_TRUE(hears(first));
    playSoundFile("-b.wav");
    EXPECT_TRUE(hears(first + "<-q><--><-b.wav>"));
}

TEST_F(Sound, TextsAreSpokenInTurnAndNoShellSeesThem) {
    install("[tts]\nvoice-volume=40", "until [ -e go ]; do sleep 0.01; done");
    speak("分配了10001");
    speak("$(id); -x");
    const std::string first = utf8(u8"<-v><cmn><-a><40><--><分配了10001>");
    ASSERT_TRUE(hears(first));
    site.write("go", "");
    EXPECT_TRUE(hears(first + "<-v><cmn><-a><40><--><$(id); -x>"));
}

TEST_F(Sound, WaitingForSpeechEndsWithTheTextOrWithTheService) {
    install("[tts]\nsync-param=0", "[ \"$6\" = endless ] && exec sleep 600; exit 1");
    openLogFile("run.log");
    speak("a");
    speak("b");
    EXPECT_EQ(test::countOf("<-->", site.read("heard")), 2);
    EXPECT_EQ(test::countOf("本机没有支持TTS的支持包！", site.read("run.log")), 1);

    auto endless = std::async(std::launch::async, [] { speak("endless"); });
    ASSERT_TRUE(eventually([&] { return site.read("heard").ends_with("<endless>"); }));
    serviceRunning = false;
    EXPECT_EQ(endless.wait_for(test::patience), std::future_status::ready);
}

TEST_F(Sound, SwitchedOffItStartsNothing) {
    install("[data]\nenable-sound=0\n[tts]\nenabled=0", "");
    const auto threads = test::threadCount();
    playSoundFile("config.ini");
    speak("a");
    EXPECT_EQ(test::threadCount(), threads);
}

} // namespace
} // namespace Q7
