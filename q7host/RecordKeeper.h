#pragma once

#include "host/EventHandler.h"

namespace q7host {

// While it lives, answers each offer of a record report: it keeps the report in data/host.db and only then accepts
// it, so that a record that the controller has been told is taken survives a crash. A report that cannot be kept
// is refused, and the controller sends it again.
class RecordKeeper : public host::CEventHandler {
public:
    RecordKeeper();
    ~RecordKeeper() override;
    RecordKeeper(const RecordKeeper&) = delete;
    RecordKeeper& operator=(const RecordKeeper&) = delete;

    std::string GetClassString() override { return "RecordKeeper"; }
    void Dump(std::ostream& stream) override;
    int Initialize(const std::map<std::string, std::string>& /*parameters*/) override { return 0; }

    int handle(int event, std::intptr_t param, void* data) override;
};

} // namespace q7host
