#include "q7host/CommandLine.h"

#include "platform/CodePage.h"
#include "platform/Text.h"

#include <CLI/CLI.hpp>

#include <utility>

namespace q7host {
namespace {

// CLI11 by itself would read 010 as 8.
int readNumber(const Parameter& parameter, const std::string& text) {
    const auto number = platform::parseUnsigned(text);
    if (!number || std::cmp_less(*number, parameter.lowest) || std::cmp_greater(*number, parameter.highest)) {
        throw CLI::ValidationError{platform::formatText("%s must be a number from %d to %d, not \"%s\"", parameter.name,
                                                        parameter.lowest, parameter.highest, text.c_str())};
    }
    return static_cast<int>(*number);
}

void addCommand(CLI::App& app, const Command& command, Invocation& invocation) {
    CLI::App* const subcommand = app.add_subcommand(command.name, command.help);
    subcommand->callback([&] { invocation.command = &command; });

    Arguments& arguments = invocation.arguments;
    const auto takeBoard = [&](const std::string& text) { arguments.board = platform::utf8ToGbk(text); };
    subcommand->add_option_function<std::string>("BOARD", takeBoard, "A section of config/controllers.ini")->required();

    for (const Parameter& parameter : command.parameters) {
        const auto take = [&](const std::string& text) { arguments.*parameter.field = readNumber(parameter, text); };
        subcommand->add_option_function<std::string>(parameter.name, take, parameter.help)
            ->type_name(platform::formatText("%d..%d", parameter.lowest, parameter.highest))
            ->required(parameter.presence == Presence::required);
    }
}

} // namespace

std::variant<Invocation, ExitStatus> parseCommandLine(int argc, const char* const* argv) {
    Invocation invocation;
    CLI::App app{"Loads the hardware_Q7 module, then serves or sends one command to a controller.", "q7host"};
    app.add_option("--dir", invocation.folder, "The service folder; the current one when left out")->type_name("DIR");
    app.add_flag("--yes", invocation.assumeYes, "Answer a yes/no question with yes");
    app.require_subcommand(0, 1);
    app.add_subcommand("serve", "Keep the driver running until SIGINT or SIGTERM");
    for (const Command& command : commands())
        addCommand(app, command, invocation);

    try {
        app.parse(argc, argv);
        // Checked only now, so that the complaint about a mistyped command names it.
        if (app.get_subcommands().empty())
            throw CLI::RequiredError{"A command"};
    } catch (const CLI::Success& help) {
        app.exit(help);
        return ExitStatus::done;
    } catch (const CLI::ParseError& error) {
        return fail(platform::utf8ToGbk(error.what()) + " (see --help)", ExitStatus::wrongUsage);
    }
    return invocation;
}

} // namespace q7host
