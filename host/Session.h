#pragma once

#include <string>
#include <string_view>

namespace host {

// Who works with the host.
struct OperatorSession {
    std::string operatorId;
    std::string operatorName;
};

// The session of the named operator; an empty name means the one logged on. The stand-in has one operator, who
// is logged on for the life of the process, whatever the name.
OperatorSession getSession(std::string_view name);

} // namespace host
