#pragma once

#include "hardware_q7/protocol/Bytes.h"

namespace Q7 {

// Logs a received package and gives its number. The count goes on after a restart, from the last multiple of ten.
// For the event loop's thread only.
int countPackage(std::size_t length);

// Keeps a copy as xml\msg-<number><remark>.bin, in place of any older one. A failure is not reported.
void dumpPackage(int number, const char* remark, Bytes package);

} // namespace Q7
