#pragma once

#include <cstddef>

namespace Q7 {

// Raises the process's soft limit of open files to its hard limit, and gives the limit then in force.
std::size_t raiseFileLimit();

// The descriptors that the process has open now.
std::size_t openFileCount();

// How many TCP connections can be held when a connection's descriptor must be below `handleBound` and `openFiles`
// are taken already. It keeps room for the files and sockets that the handlers open for a moment.
std::size_t connectionRoom(std::size_t handleBound, std::size_t openFiles);

} // namespace Q7
