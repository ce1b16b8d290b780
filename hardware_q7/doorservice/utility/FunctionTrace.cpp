#include "hardware_q7/doorservice/utility/FunctionTrace.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "platform/Process.h"

namespace Q7 {

FunctionTrace::FunctionTrace(std::string name, int line) : name{std::move(name)}, line{line} {
    log("function start called");
}

FunctionTrace::~FunctionTrace() {
    log("function stop  called");
}

void FunctionTrace::log(const char* event) const {
    serviceLog("%s, threadId=%d,name=%s,file=%s,line=%d\n", event, platform::currentThreadId(), name.c_str(), file,
               line);
}

} // namespace Q7
