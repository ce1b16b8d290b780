#pragma once

#include <string>

namespace Q7 {

enum class TraceLevel { warning = 3, detail = 5 };

// One of the host's debug lines, stamped with the time, the title, the thread's business id and its id.
void trace(TraceLevel level, const std::string& text, const char* title = "q7");

} // namespace Q7
