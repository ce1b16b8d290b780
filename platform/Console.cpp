#include "platform/Console.h"

#include "platform/CodePage.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

namespace platform {
namespace {

void writeUtf8To(std::FILE* stream, std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

void writeTo(std::FILE* stream, std::string_view text) {
    writeUtf8To(stream, gbkToUtf8(text));
}

} // namespace

void writeOutput(std::string_view text) {
    writeTo(stdout, text);
}

void writeConsoleText(std::string_view utf8) {
    if (!utf8.empty())
        writeUtf8To(stdout, utf8);
}

void writeError(std::string_view text) {
    writeTo(stderr, text);
}

bool isTerminalInput() {
    return ::isatty(STDIN_FILENO) != 0;
}

bool isTerminalOutput() {
    return ::isatty(STDOUT_FILENO) != 0;
}

std::optional<std::string> askOnTerminal(std::string_view prompt) {
    if (!isTerminalInput())
        return std::nullopt;
    writeError(prompt);
    std::string line;
    std::getline(std::cin, line);
    return utf8ToGbk(line);
}

} // namespace platform
