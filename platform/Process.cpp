#include "platform/Process.h"

#include "platform/CodePage.h"
#include "platform/File.h"
#include "platform/Text.h"

#include <csignal>
#include <filesystem>

#include <malloc.h>
#include <unistd.h>

namespace platform {

int currentProcessId() {
    return ::getpid();
}

int currentThreadId() {
    // Asked for every line of the logs. Children are started by posix_spawn, so no copy of a thread outlives its
    // process.
    thread_local const int id = ::gettid();
    return id;
}

std::vector<std::string> commandLineOf(int processId) {
    const std::string words = utf8ToGbk(readFile(formatText("/proc/%d/cmdline", processId)).value_or(""));
    auto fields = split(words, std::string_view{"\0", 1});
    fields.pop_back(); // every word ends with a zero byte
    return {fields.begin(), fields.end()};
}

bool sharesWorkingDirectory(int processId) {
    std::error_code error;
    return std::filesystem::equivalent(formatText("/proc/%d/cwd", processId), ".", error);
}

bool isProcessRunning(int processId) {
    if (processId < 1)
        return false;
    // The state follows the name, which stands in parentheses and may hold any byte.
    const std::string status = readFile(formatText("/proc/%d/stat", processId)).value_or("");
    const std::size_t nameEnd = status.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= status.size())
        return false;
    const char state = status[nameEnd + 2];
    return state != 'Z' && state != 'X';
}

bool killProcess(int processId) {
    // To kill(), 0 and the negative numbers are whole groups of processes.
    return processId > 0 && ::kill(processId, SIGKILL) == 0;
}

void returnFreedMemory() {
    ::malloc_trim(0);
}

} // namespace platform
