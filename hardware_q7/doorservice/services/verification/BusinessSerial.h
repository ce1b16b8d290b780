#pragma once

#include "hardware_q7/doorservice/services/records/PassRecord.h"

#include <string>
#include <string_view>

// Application 1: a holder may pass once for each business serial that `[app1] sql` gives for the number. Used
// serials are kept in 已使用流水.txt, so they stay used across restarts. Any thread may ask: the query holds no lock,
// and one lock makes finding, adding and writing a serial one step, so no serial is accepted twice.
namespace Q7 {

// The number's business serial; empty when there is none or the query fails.
std::string queryBusinessSerial(std::string_view number);

// 0 when the number has a serial that was not used before, and now is; 1 otherwise. The serial is in the file
// before 0 is given.
int checkApp1Serial(const PassRecord& record);

} // namespace Q7
