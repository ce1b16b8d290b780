#include "hardware_q7/DriverTrace.h"

#include "host/Log.h"
#include "host/TQString.h"
#include "platform/Process.h"

namespace Q7 {

void trace(TraceLevel level, const std::string& text, const char* title) {
    const std::string time = host::TQString::GetTimeString(platform::now(), "%H:%M:%S");
    host::DebugTrace(static_cast<int>(level), "%s [%s-%d-%d] %s", time.c_str(), title, host::getThreadBizId(),
                     platform::currentThreadId(), text.c_str());
}

} // namespace Q7
