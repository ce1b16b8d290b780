#pragma once

#include <optional>
#include <string>
#include <string_view>

// Texts are GBK here and UTF-8 on the console. Each call's output appears at once and in one piece.
namespace platform {

void writeOutput(std::string_view text);

// Text that is UTF-8 already, to standard output.
void writeConsoleText(std::string_view utf8);

// Standard error, which is also the debugger output.
void writeError(std::string_view text);

// Whether standard input is a terminal, at which a user can answer and watch.
bool isTerminalInput();

// Whether standard output is a terminal, which someone may be watching line by line.
bool isTerminalOutput();

// Shows the prompt and waits for a line. Without a terminal it shows nothing and gives nothing.
std::optional<std::string> askOnTerminal(std::string_view prompt);

} // namespace platform
