#pragma once

#include "platform/FileDescriptor.h"
#include "tests/support/Wait.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test {

// A program that a test has started. It is killed with the object unless it was waited for.
class ChildProcess {
public:
    struct Options {
        std::filesystem::path folder = ".";
        std::optional<std::string> typed = std::nullopt; // with it standard input is a terminal, else empty
    };

    struct Result {
        int status; // the exit status, or the negated number of the signal that ended it
        std::string output;
        std::string errors;
    };

    explicit ChildProcess(std::vector<std::string> words) : ChildProcess{std::move(words), {".", std::nullopt}} {}
    ChildProcess(std::vector<std::string> words, const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int id() const { return processId; }
    std::string outputSoFar() const;
    void signal(int number) const;

    // Kills a program that does not end in time.
    Result wait(std::chrono::seconds limit = patience);

private:
    platform::FileDescriptor output;
    platform::FileDescriptor errors;
    platform::FileDescriptor terminal;
    int processId = 0; // 0 once it is reaped
};

} // namespace test
