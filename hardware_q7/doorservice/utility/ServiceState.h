#pragma once

#include <atomic>
#include <string>

// What the whole door service shares. Any thread may read it; start-up sets it before it starts a thread.
namespace Q7 {

// Cleared by a stop, and when the service ends for any other reason. Every loop and long wait looks at it.
extern std::atomic<bool> serviceRunning;

// A stop marks when it was asked; start-up clears the mark. From two seconds after the mark, every HTTP request and
// database wait fails at once, so that a server that does not answer cannot hold up the stop.
void markStopAsked();
void clearStopAsked();
bool waitsMustEnd();

// Whether the run log gets the debug lines.
extern std::atomic<bool> serviceDebug;

// The application integration in use, 0 for none, and the index of its database.
extern std::atomic<int> appId;
extern std::atomic<int> appDb;

// The service folder, ".", until another is set. The service's relative paths (config.ini, the lists, stat\, xml\)
// resolve against the working directory, which the host makes the service folder before the service starts; the
// service never changes it, for it is the whole process's.
std::string serviceDir();
void setServiceDir(std::string folder);

std::string serviceIniPath();

} // namespace Q7
