#include "host/MemoryInfo.h"

namespace host {

MemoryInfo* MemoryInfo::Instance() {
    static MemoryInfo tables;
    return &tables;
}

} // namespace host
