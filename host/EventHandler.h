#pragma once

#include "host/InterfaceContainer.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

namespace host {

// A right operation that waited in the host's database is offered again.
constexpr int queuedRightEvent = 90009;

class CEventHandler : public IAny {
public:
    static constexpr int notHandled = -1;

    virtual std::string GetClassString() = 0;
    virtual void Dump(std::ostream& stream) = 0;
    virtual int Initialize(const std::map<std::string, std::string>& parameters) = 0;

    // Runs on the thread that raised the event, which also gives `param` and `data` their meaning.
    virtual int handle(int /*event*/, std::intptr_t /*param*/, void* /*data*/) { return notHandled; }
};

} // namespace host
