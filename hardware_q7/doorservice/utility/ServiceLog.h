#pragma once

#include <cstdint>
#include <string>

// The door service's run log. Opening, writing and closing take turns, so any thread may do each at any time and
// lines never mix. No lock of the module but the console's is taken during a turn.
namespace Q7 {

// Writes the time, the thread id and the message to the console and, while one is open, to the file, where the
// message is cut after 1,023 bytes. Adds no line end.
[[gnu::format(printf, 1, 2)]] void serviceLog(const char* format, ...);

// The same, but only while `serviceDebug` is set.
[[gnu::format(printf, 1, 2)]] void serviceDebugLog(const char* format, ...);

// Closes the file in use and appends a banner to the named one. 0, or -1 with no file open.
int openLogFile(const std::string& name);

void closeLogFile();

// While set, the console gets the lines from a thread of its own, in blocks at most a tenth of a second late, so
// that no thread that logs waits for it; clearing it writes out all that waits. For a console that nobody watches.
void writeConsoleInBlocks(bool inBlocks);

// In bytes. A file that has grown beyond it is deleted and begun again before the next line.
std::uint64_t logSizeLimit();

// One line to the debugger output, cut after 10,200 bytes; the run log is not touched. Returns 0.
[[gnu::format(printf, 1, 2)]] int debugPrint(const char* format, ...);

} // namespace Q7
