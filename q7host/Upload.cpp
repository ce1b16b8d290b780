#include "q7host/Upload.h"

#include "host/TQString.h"
#include "host/ThreadPool.h"
#include "platform/Console.h"
#include "platform/Text.h"
#include "q7host/RightsFile.h"

#include <thread>

namespace q7host {
namespace {

constexpr std::chrono::milliseconds progressInterval{100};

// Shows the job's name and progress on one line of the terminal while it runs.
void follow(const host::JobState& job) {
    const bool shown = platform::isTerminalInput();
    std::string last;
    for (bool finished = false; !finished;) {
        finished = job.isFinished();
        const std::string line = job.name() + " " + job.attribute("percent");
        if (shown && line != last)
            platform::writeError("\r" + line + "\x1b[K" + (finished ? "\n" : ""));
        last = line;
        if (!finished)
            std::this_thread::sleep_for(progressInterval);
    }
}

Outcome failed(std::string reason) {
    return {-1, {}, std::move(reason)};
}

// The rights of the file, or why they are not to be sent to the controller.
std::variant<std::vector<host::PowerInfo>, std::string> checkedRights(const Arguments& arguments,
                                                                      const host::DRController& controller) {
    auto read = readRightsFile(arguments.file);
    if (const auto* wrong = std::get_if<std::string>(&read))
        return *wrong + ", so nothing was sent";
    if (!controller.isDevReachable())
        return "controller " + controller.board + " is marked unreachable, so nothing was sent";
    return read;
}

} // namespace

std::optional<std::string> uploadRefusal(const Arguments& arguments, const host::DRController& controller) {
    const auto checked = checkedRights(arguments, controller);
    if (const auto* wrong = std::get_if<std::string>(&checked))
        return *wrong;
    return std::nullopt;
}

// The writes all go into the controller's image, for the command holds enable-passive and enable-queue at 0.
Outcome uploadRights(const Call& call) {
    const auto checked = checkedRights(call.arguments, call.controller);
    if (const auto* wrong = std::get_if<std::string>(&checked))
        return failed(*wrong);
    const auto& rights = std::get<std::vector<host::PowerInfo>>(checked);
    const std::string& board = call.controller.board;

    host::ItfDoor& driver = call.driver;
    if (driver.setOption(board, "fullMode", "start", "", 0, call.comm) != 0)
        return failed("controller " + board +
                      " did not describe a store that can be built (see log/host.log), "
                      "so no right was sent");
    int unplaced = 0;
    for (const host::PowerInfo& right : rights)
        unplaced += driver.writePower(board, right, call.comm) == 0 ? 0 : 1;
    if (driver.setOption(board, "fullMode", "stop", "", 0, call.comm) != 0)
        return failed("the store of controller " + board + " could not be saved in devInfo/, so no right was sent");

    const auto before = host::recentJobs();
    if (driver.setOption(board, "fullMode", "commit", "", 0, call.comm) != 0 || host::recentJobs().empty() ||
        (!before.empty() && host::recentJobs().back() == before.back()))
        return failed("the upload to controller " + board + " did not start");
    const std::shared_ptr<const host::JobState> job = host::recentJobs().back();
    follow(*job);
    if (job->attribute("result") != "0")
        return failed("the store of controller " + board +
                      " was no longer prepared when the upload began, so nothing "
                      "was sent");

    const int leftOut = host::TQString::GetInt(job->attribute("left-out"));
    const Values values{{"rights", std::to_string(rights.size() - static_cast<std::size_t>(unplaced))},
                        {"blocks-left-out", std::to_string(leftOut)}};
    if (unplaced == 0 && leftOut == 0)
        return {0, values};
    return failed(
        platform::formatText("%d of %zu rights found no slot and %d blocks were left out; the rest was uploaded",
                             unplaced, rights.size(), leftOut));
}

} // namespace q7host
