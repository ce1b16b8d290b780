#include "platform/Child.h"

#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

struct CleanDescriptors {
    CleanDescriptors() {
        posix_spawn_file_actions_init(&actions);
        for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    }
    ~CleanDescriptors() { posix_spawn_file_actions_destroy(&actions); }

    posix_spawn_file_actions_t actions{};
};

struct CleanSignals {
    CleanSignals() {
        posix_spawnattr_init(&attributes);
        sigset_t signals;
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        sigfillset(&signals);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~CleanSignals() { posix_spawnattr_destroy(&attributes); }

    posix_spawnattr_t attributes{};
};

} // namespace

std::unique_ptr<Child> Child::start(std::vector<std::string> words) {
    std::vector<char*> argv(words.size() + 1);
    std::ranges::transform(words, argv.begin(), [](std::string& word) { return word.data(); });

    const CleanDescriptors descriptors;
    const CleanSignals signals;
    int id = 0;
    if (::posix_spawnp(&id, words.at(0).c_str(), &descriptors.actions, &signals.attributes, argv.data(), environ) != 0)
        return nullptr;
    return std::unique_ptr<Child>{new Child{id}};
}

void Child::release(std::unique_ptr<Child> child) {
    if (!child)
        return;
    child->isOwned = false;
    std::thread{[processId = child->processId] { TEMP_FAILURE_RETRY(::waitpid(processId, nullptr, 0)); }}.detach();
}

Child::~Child() {
    if (!isOwned)
        return;
    kill();
    TEMP_FAILURE_RETRY(::waitpid(processId, nullptr, 0));
}

Child::End Child::wait() const {
    siginfo_t end{};
    TEMP_FAILURE_RETRY(::waitid(P_PID, static_cast<id_t>(processId), &end, WEXITED | WNOWAIT));
    if (end.si_code == CLD_KILLED && end.si_status == SIGKILL)
        return End::killed;
    return end.si_code == CLD_EXITED && end.si_status == 0 ? End::succeeded : End::failed;
}

void Child::kill() const {
    killProcess(processId);
}

} // namespace platform
