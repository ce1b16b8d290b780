#pragma once

#include "hardware_q7/protocol/Bytes.h"

#include <memory>

namespace Q7 {

// Logs a received package and gives its number. The count goes on after a restart, from the last multiple of ten.
// For the event loop's thread only.
int countPackage(std::size_t length);

// While one lives, countPackage hands the writing back of its count to a thread of its own, so that the event loop
// waits neither for the file nor for waking a thread at every tenth package. The thread writes the latest multiple
// of ten at most once a millisecond while packages come, and what is still pending when it ends. One at a time;
// without one, countPackage writes the count itself.
class PackageSequenceWriter {
public:
    PackageSequenceWriter();
    ~PackageSequenceWriter();

    PackageSequenceWriter(const PackageSequenceWriter&) = delete;
    PackageSequenceWriter& operator=(const PackageSequenceWriter&) = delete;

    class Thread;

private:
    std::unique_ptr<Thread> thread;
};

// The number of the package counted last, for naming files; 0 while none has been. Any thread may ask.
int currentPackageNumber();

// Keeps a copy as xml\msg-<number><remark>.bin, in place of any older one. A failure is not reported.
void dumpPackage(int number, const char* remark, Bytes package);

// The same for a package that could not be handled, while `[net] save-bad-package` is set.
void dumpBadPackage(int number, const char* remark, Bytes package);

} // namespace Q7
