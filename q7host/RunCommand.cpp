#include "q7host/RunCommand.h"

#include "host/DoorCommMgr.h"
#include "host/MemoryInfo.h"
#include "host/MessageBox.h"
#include "host/Profile.h"
#include "platform/CodePage.h"
#include "platform/Path.h"
#include "q7host/LoadedDriver.h"

namespace q7host {
namespace {

constexpr const char* notConfirmed = "not confirmed, so nothing was sent (--yes before the command confirms)";

std::string controllersFile() {
    const auto file = std::filesystem::absolute(platform::nativePath(host::DoorInfo::file)).lexically_normal();
    return platform::utf8ToGbk(file.native());
}

std::string describe(const host::DRController& controller) {
    const std::string name = controller.name.empty() ? "" : " (" + controller.name + ")";
    return "controller " + controller.board + name + " at " + controller.address;
}

std::string explainFailure(const host::DRController& controller, const host::UdpCommunicator& comm) {
    if (host::wasLastQuestionDeclined())
        return notConfirmed;
    if (const std::error_code error = comm.lastSendError())
        return "cannot send to " + describe(controller) + ": " + error.message();
    if (!comm.hasReceivedSinceLastSend())
        return describe(controller) + " did not answer";
    return describe(controller) + " refused the command or gave no usable answer";
}

// What a command finds wrong with its request before its question is asked, so that no one confirms a request that
// is then refused.
std::optional<std::string> refusalOf(const Command& command, const Arguments& arguments,
                                     const host::DRController& controller) {
    return command.refusal ? command.refusal(arguments, controller) : std::nullopt;
}

bool userConfirms(const Command& command, const host::DRController& controller) {
    return command.question == nullptr ||
           host::AllMessageBox("This is " + describe(controller) + ". " + command.question, host::BoxType::yesNo) ==
               host::BoxAnswer::yes;
}

void printOutcome(const Outcome& outcome) {
    printValues(outcome.values);
    if (!outcome.text.empty())
        platform::writeOutput(outcome.text);
}

Outcome callDriver(const Command& command, const host::DRController& controller, host::UdpCommunicator* comm,
                   const Arguments& arguments) {
    host::overrideProfileValue("q7", "service-enabled", "0", host::staticIniFile);
    host::overrideProfileValue("q7", "kill-dewlt-atexit", "0", host::staticIniFile);
    for (const auto& [key, value] : command.heldSettings)
        host::overrideProfileValue("q7", key, value, host::staticIniFile);

    // What the driver has to say as it starts concerns the service, and is in the log.
    host::setNoticesShown(false);
    const LoadedDriver driver;
    host::setNoticesShown(true);

    return command.run({driver.door(), controller, comm, arguments});
}

ExitStatus runForSite(const Command& command, const Arguments& arguments) {
    std::optional<host::UdpCommunicator> comm;
    if (command.peer)
        comm.emplace(host::parseAddress(arguments.via.empty() ? command.peer : arguments.via).value());
    const Outcome outcome = callDriver(command, host::DRController{}, comm ? &*comm : nullptr, arguments);
    if (outcome.code != 0)
        return fail(outcome.reason.empty() ? std::string{command.name} + " failed" : outcome.reason);
    printOutcome(outcome);
    return ExitStatus::done;
}

} // namespace

ExitStatus runCommand(const Command& command, const Arguments& arguments) {
    if (command.scope == Scope::site)
        return runForSite(command, arguments);
    const auto controller = host::MemoryInfo::Instance()->getDoor()->getController(arguments.board);
    if (!controller)
        return fail("unknown board: there is no [" + arguments.board + "] in " + controllersFile());
    host::UdpCommunicator* const comm = host::CDoorCommMgr::Instance()->getCommByBoard(arguments.board);
    if (!comm)
        return fail("[" + arguments.board + "] in " + controllersFile() + " needs an address of the form a.b.c.d:port");
    if (const auto refused = refusalOf(command, arguments, *controller))
        return fail(*refused);
    if (!userConfirms(command, *controller))
        return fail(notConfirmed);

    const Outcome outcome = callDriver(command, *controller, comm, arguments);
    if (outcome.code != 0)
        return fail(outcome.reason.empty() ? explainFailure(*controller, *comm) : outcome.reason);
    printOutcome(outcome);
    return ExitStatus::done;
}

} // namespace q7host
