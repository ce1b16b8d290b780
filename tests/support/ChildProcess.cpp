#include "tests/support/ChildProcess.h"

#include "platform/File.h"
#include "tests/support/Wait.h"

#include <array>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>

namespace test {
namespace {

using platform::FileDescriptor;

std::string contentOf(const FileDescriptor& file) {
    return platform::readFile("/proc/self/fd/" + std::to_string(file.get())).value();
}

// Opens a new terminal, types on it, and gives the end that a program reads.
FileDescriptor typeOn(FileDescriptor& terminal, const std::string& text) {
    terminal = FileDescriptor{::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)};
    std::array<char, 64> name{};
    ::unlockpt(terminal.get());
    ::ptsname_r(terminal.get(), name.data(), name.size());
    FileDescriptor input{::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC)};
    if (!input.isOpen() || ::write(terminal.get(), text.data(), text.size()) < 0)
        throw std::system_error{errno, std::generic_category(), "no terminal"};
    return input;
}

} // namespace

ChildProcess::ChildProcess(std::vector<std::string> words, const Options& options)
    : output{::memfd_create("output", MFD_CLOEXEC)}, errors{::memfd_create("errors", MFD_CLOEXEC)} {
    const FileDescriptor input =
        options.typed ? typeOn(terminal, *options.typed) : FileDescriptor{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
    std::vector<char*> argv(words.size() + 1);
    for (std::size_t index = 0; index < words.size(); ++index)
        argv[index] = words[index].data();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.get(), STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    const int error = ::posix_spawn(&processId, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::system_error{error, std::generic_category(), words.front()};
}

ChildProcess::~ChildProcess() {
    if (processId != 0) {
        signal(SIGKILL);
        ::waitpid(processId, nullptr, 0);
    }
}

std::string ChildProcess::outputSoFar() const {
    return contentOf(output);
}

void ChildProcess::signal(int number) const {
    if (processId != 0)
        ::kill(processId, number);
}

ChildProcess::Result ChildProcess::wait(std::chrono::seconds limit) {
    int status = 0;
    if (!eventually([&] { return ::waitpid(processId, &status, WNOHANG) != 0; }, limit)) {
        signal(SIGKILL);
        ::waitpid(processId, nullptr, 0);
        processId = 0;
        throw std::runtime_error{"the program did not end:\n" + contentOf(output) + contentOf(errors)};
    }
    processId = 0;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), contentOf(output), contentOf(errors)};
}

} // namespace test
