#include "platform/Console.h"

#include "platform/CodePage.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

namespace platform {
namespace {

void writeTo(std::FILE* stream, std::string_view text) {
    const std::string utf8 = gbkToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

} // namespace

void writeOutput(std::string_view text) {
    writeTo(stdout, text);
}

void writeError(std::string_view text) {
    writeTo(stderr, text);
}

bool isTerminalInput() {
    return ::isatty(STDIN_FILENO) != 0;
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
