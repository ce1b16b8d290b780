#include "q7host/CommandLine.h"

#include "platform/CodePage.h"
#include "platform/Text.h"
#include "q7host/ParameterText.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <utility>

namespace q7host {
namespace {

template <class... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};

template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

// CLI11 by itself would read 010 as 8.
std::uint64_t readNumber(const char* name, const Number& number, const std::string& text) {
    if (const auto value = decimalWithin(text, number.lowest, number.highest))
        return *value;
    throw CLI::ValidationError{platform::formatText("%s must be a number from %llu to %llu, not \"%s\"", name,
                                                    static_cast<unsigned long long>(number.lowest),
                                                    static_cast<unsigned long long>(number.highest), text.c_str())};
}

// Where a parameter's text goes, checked.
void take(const Parameter& parameter, const std::string& text, Arguments& arguments) {
    std::visit(Overloaded{
                   [&](const Number& number) {
                       const std::uint64_t value = readNumber(parameter.name, number, text);
                       std::visit(Overloaded{[&](int Arguments::*field) { arguments.*field = static_cast<int>(value); },
                                             [&](std::uint64_t Arguments::*field) { arguments.*field = value; }},
                                  number.field);
                   },
                   [&](const Text& given) { arguments.*given.field = platform::utf8ToGbk(text); },
                   [&](const FileName& given) {
                       arguments.*given.field =
                           platform::utf8ToGbk(std::filesystem::absolute(text).lexically_normal().native());
                   },
                   [&](const TimeText& time) {
                       if (!isTimeText(text)) {
                           throw CLI::ValidationError{
                               platform::formatText(R"(%s must be a time such as "2026-01-31 23:59:59", not "%s")",
                                                    parameter.name, text.c_str())};
                       }
                       arguments.*time.field = text;
                   },
                   [&](const FormText& given) {
                       if (!given.fits(text)) {
                           throw CLI::ValidationError{platform::formatText("%s must be of the form %s, not \"%s\"",
                                                                           parameter.name, given.form, text.c_str())};
                       }
                       arguments.*given.field = platform::toLowerAscii(text);
                   },
               },
               parameter.takes);
}

std::string typeName(const Parameter& parameter) {
    return std::visit(
        Overloaded{[](const Number& number) {
                       return platform::formatText("%llu..%llu", static_cast<unsigned long long>(number.lowest),
                                                   static_cast<unsigned long long>(number.highest));
                   },
                   [](const Text&) { return std::string{"TEXT"}; }, [](const FileName&) { return std::string{"FILE"}; },
                   [](const TimeText&) { return std::string{"\"YYYY-MM-DD hh:mm:ss\""}; },
                   [](const FormText& given) { return std::string{given.form}; }},
        parameter.takes);
}

void addCommand(CLI::App& app, const Command& command, Invocation& invocation) {
    CLI::App* const subcommand = app.add_subcommand(command.name, command.help);
    subcommand->callback([&] { invocation.command = &command; });

    Arguments& arguments = invocation.arguments;
    if (command.scope == Scope::controller) {
        const auto takeBoard = [&](const std::string& text) { arguments.board = platform::utf8ToGbk(text); };
        subcommand->add_option_function<std::string>("BOARD", takeBoard, "A section of config/controllers.ini")
            ->required();
    }

    for (const Parameter& parameter : command.parameters) {
        const auto takeText = [&](const std::string& text) { take(parameter, text, arguments); };
        subcommand->add_option_function<std::string>(parameter.name, takeText, parameter.help)
            ->type_name(typeName(parameter))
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
