#pragma once

#include <string>
#include <string_view>

namespace Q7 {

// The two files of the controller with that serial number, under its number with at least five digits.
std::string devInfoConfigFile(int serial);
std::string devInfoRunInfoFile(int serial);

// Asks the controller at "a.b.c.d:port" to describe itself, and stores the two halves of its answer as
// devInfo\<serial>-config.bin and devInfo\<serial>-runInfo.bin. Waits for at most two seconds.
// 0, or -1 without a sound answer or when a file cannot be written.
int fetchDevInfo(std::string_view address, int serial);

} // namespace Q7
