#pragma once

#include <string>
#include <vector>

namespace platform {

int currentProcessId();
int currentThreadId();

// The program name and the arguments; empty when there is no such process or it may not be looked at.
std::vector<std::string> commandLineOf(int processId);

bool sharesWorkingDirectory(int processId);

// False also for a process that has ended and waits to be reaped.
bool isProcessRunning(int processId);

// Ends that one process without asking it, and does not wait.
bool killProcess(int processId);

// Gives the memory that the process has freed back to the system, where the allocator would keep it for reuse.
void returnFreedMemory();

} // namespace platform
