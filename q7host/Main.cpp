#include "host/MessageBox.h"
#include "host/SiteFolder.h"
#include "platform/CodePage.h"
#include "q7host/CommandLine.h"
#include "q7host/RunCommand.h"
#include "q7host/Serve.h"

#include <csignal>

namespace q7host {
namespace {

ExitStatus run(int argc, const char* const* argv) {
    const auto parsed = parseCommandLine(argc, argv);
    if (const auto* const status = std::get_if<ExitStatus>(&parsed))
        return *status;

    const auto& invocation = std::get<Invocation>(parsed);
    host::enterSiteFolder(invocation.folder);
    host::setAssumeYes(invocation.assumeYes);
    return invocation.command ? runCommand(*invocation.command, invocation.arguments) : serve();
}

} // namespace
} // namespace q7host

int main(int argc, char** argv) {
    // The doors must not stop because whoever read the console has gone.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return static_cast<int>(q7host::run(argc, argv));
    } catch (const std::exception& error) {
        return static_cast<int>(q7host::fail(platform::utf8ToGbk(error.what())));
    }
}
