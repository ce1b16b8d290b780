#pragma once

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "platform/Path.h"
#include "tests/support/FakeWlt.h"
#include "tests/support/Frames.h"
#include "tests/support/TestSite.h"

#include <filesystem>

namespace test {

// A test's folder with the run log in it, whatever the working directory becomes.
class LoggedSite : public TestSite {
public:
    LoggedSite() { Q7::openLogFile(platform::pathText(path() / "run.log")); }
    ~LoggedSite() { Q7::closeLogFile(); }
    LoggedSite(const LoggedSite&) = delete;
    LoggedSite& operator=(const LoggedSite&) = delete;

    std::string log() const { return read("run.log"); }
};

// The bitmap that both fake decoders make of `fakeWlt::photo()`.
inline std::string expectedBitmap() {
    const Frame bitmap = bytes("42 4d 3e 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 02 00 00 00 01 00 00 00 01 00 "
                               "18 00 00 00 00 00 08 00 00 00 13 0b 00 00 13 0b 00 00 00 00 00 00 00 00 00 00 "
                               "10 20 30 10 20 30 00 00");
    return {bitmap.begin(), bitmap.end()};
}

// Puts a fake decoder into the service folder, the working directory.
inline void installFakeLibrary() {
    std::filesystem::copy_file(FAKE_DECODER_FOLDER "/WltRS.dll", "WltRS.dll");
}

inline void installFakeProgram() {
    std::filesystem::copy_file(FAKE_DECODER_FOLDER "/deWlt.exe", "deWlt.exe");
}

} // namespace test
