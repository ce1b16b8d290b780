#include "q7host/CommandLine.h"

#include "platform/CodePage.h"
#include "platform/Text.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <utility>

namespace q7host {
namespace {

template <class... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};

// CLI11 by itself would read 010 as 8.
std::uint64_t readNumber(const char* name, const Number& number, const std::string& text) {
    std::uint64_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end || value < number.lowest || value > number.highest) {
        throw CLI::ValidationError{platform::formatText("%s must be a number from %llu to %llu, not \"%s\"", name,
                                                        static_cast<unsigned long long>(number.lowest),
                                                        static_cast<unsigned long long>(number.highest), text.c_str())};
    }
    return value;
}

// Exactly "YYYY-MM-DD hh:mm:ss", and a day that the calendar has.
bool isTimeText(const std::string& text) {
    constexpr std::string_view form = "0000-00-00 00:00:00";
    if (text.size() != form.size())
        return false;
    for (std::size_t at = 0; at < form.size(); ++at) {
        if (form[at] == '0' ? !platform::isDigit(text[at]) : text[at] != form[at])
            return false;
    }
    const auto part = [&](std::size_t at, std::size_t size) { return std::stoi(text.substr(at, size)); };
    const std::chrono::year_month_day day{std::chrono::year{part(0, 4)},
                                          std::chrono::month{static_cast<unsigned>(part(5, 2))},
                                          std::chrono::day{static_cast<unsigned>(part(8, 2))}};
    return day.ok() && part(11, 2) < 24 && part(14, 2) < 60 && part(17, 2) < 60;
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
                   [&](const TimeText& time) {
                       if (!isTimeText(text)) {
                           throw CLI::ValidationError{
                               platform::formatText("%s must be a time such as \"2026-01-31 23:59:59\", not \"%s\"",
                                                    parameter.name, text.c_str())};
                       }
                       arguments.*time.field = text;
                   },
               },
               parameter.takes);
}

std::string typeName(const Parameter& parameter) {
    return std::visit(Overloaded{[](const Number& number) {
                                     return platform::formatText("%llu..%llu",
                                                                 static_cast<unsigned long long>(number.lowest),
                                                                 static_cast<unsigned long long>(number.highest));
                                 },
                                 [](const Text&) { return std::string{"TEXT"}; },
                                 [](const TimeText&) { return std::string{"\"YYYY-MM-DD hh:mm:ss\""}; }},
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
