#pragma once

#include <string>
#include <string_view>

// The host's log, log\host.log. Loggers and traces write to it alike, from any thread or process of the site.
// Beyond 16 MiB it becomes log\host.log.1, replacing the one before. A line that cannot be written is dropped.
namespace host {

enum class LogLevel { error, warning, info };

namespace TQLogPool {

void write(LogLevel level, std::string_view text, const char* file = __builtin_FILE(), int line = __builtin_LINE());

} // namespace TQLogPool

[[gnu::format(printf, 2, 3)]] void DebugTrace(int level, const char* format, ...);

// The number that ties the trace lines of one piece of work together; 0 until the thread sets one.
int getThreadBizId();
// A number that no earlier call in this process gave, never 0.
int allocBizId();
void setThreadBizId(int id);

// Logs the start and the end of its own life.
class CalledLogObject {
public:
    explicit CalledLogObject(std::string title);
    ~CalledLogObject();
    CalledLogObject(const CalledLogObject&) = delete;
    CalledLogObject& operator=(const CalledLogObject&) = delete;

private:
    std::string title;
};

} // namespace host
