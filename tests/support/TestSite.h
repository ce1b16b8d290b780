#pragma once

#include "platform/Clock.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace test {

// The bytes of a u8"" literal. A plain literal is GBK, here as in the module.
inline std::string utf8(std::u8string_view text) {
    return {text.begin(), text.end()};
}

// 2024-03-09 07:05:30, a Saturday, in the tests' time zone.
constexpr platform::Time saturdayMorning{std::chrono::seconds{1'709'939'130}};

// A fresh folder that is the working directory while the object lives.
class TestSite {
public:
    TestSite();
    ~TestSite();
    TestSite(const TestSite&) = delete;
    TestSite& operator=(const TestSite&) = delete;

    const std::filesystem::path& path() const { return folder; }

    // Both take Linux paths and leave the bytes as they are. A missing file reads as empty. With the environment
    // variable Q7_TEST_REACTOR_TYPE set, the site's config.ini ends with that `[common] sdk-reactor-type`, which a
    // test's own choice of it comes before, and which `read` leaves out.
    void write(const std::filesystem::path& file, std::string_view content) const;
    std::string read(const std::filesystem::path& file) const;

    std::string hostLog() const { return read("log/host.log"); }
    std::string runLog() const { return read(utf8(u8"log/运行日志.txt")); }

    // A shell script that can be run.
    std::filesystem::path writeScript(const std::filesystem::path& file, const std::string& lines) const;

private:
    std::filesystem::path previous;
    std::filesystem::path folder;
};

// Programs are looked for there, and then only where the system's own are.
void putFirstOnPath(const std::filesystem::path& folder);

// Of this process.
std::ptrdiff_t threadCount();
std::ptrdiff_t descriptorCount();
// Its TCP sockets alone.
std::ptrdiff_t tcpSocketCount();

int countOf(std::string_view part, std::string_view text);

// The folder that holds bin/ and lib/.
std::filesystem::path buildFolder();

} // namespace test
