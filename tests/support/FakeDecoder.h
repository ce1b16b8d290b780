#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <csignal>

namespace test {

// A process that passes for the photo decoder and has written the site's pid file. The arguments let it miss.
class FakeDecoder {
public:
    explicit FakeDecoder(const TestSite& site, const std::filesystem::path& program = "deWlt.exe",
                         const std::string& argument = "4826153907")
        : process{{install(site, program), argument}, {.folder = (site.path() / program).parent_path(), .typed = ""}} {
        eventually([this] { return !process.outputSoFar().empty(); });
        site.write("dewlt.pid", std::to_string(process.id()));
    }

    // Ends it. A kill that came before wins over this, however recent.
    bool wasKilled() {
        process.signal(SIGTERM);
        return process.wait().status == -SIGKILL;
    }

private:
    static std::string install(const TestSite& site, const std::filesystem::path& program) {
        return site.writeScript(program, "echo running\nread -r line");
    }

    ChildProcess process;
};

} // namespace test
