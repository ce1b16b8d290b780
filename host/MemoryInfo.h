#pragma once

#include "host/DoorInfo.h"

namespace host {

// The host's tables.
class MemoryInfo {
public:
    static MemoryInfo* Instance();

    DoorInfo* getDoor() { return &doors; }

private:
    DoorInfo doors;
};

} // namespace host
