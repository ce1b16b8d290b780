#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The words for the numbers that controllers report. The tables are constant, so any thread may read them.
namespace Q7 {

// The values that code decides by have names; the others occur all the same.
enum class ControllerResult { success = 0, countExceeded = 3, antiPassback = 11 };
enum class ControllerRecordType { none = 0, event = 1, swipe = 2, operation = 3, invalid = 255 };
enum class ControllerEventType { normal = 0, signalChange = 1 };
enum class ControllerSystemStatus : std::uint32_t { normal = 0 };

// For a ControllerResult; "未知" for one without a text.
const char* resultText(int result);

// For a ControllerSystemStatus; "未知" for one without a text.
const char* systemStatusText(std::uint32_t status);

// For the low byte of a ControllerCommand, a request source or an error answer; empty for one without a name.
const char* commandName(int command);

// For a ControllerRecordType; "未知类型" for one without a text.
const char* recordTypeText(int type);

// For a ControllerEventType. Always 16 bytes, so that the columns of a log line up.
const char* eventTypeText(int type);

const char* yesNoText(bool flag);

// Every flag of the device status word, with its caption.
std::string deviceStatusText(std::uint32_t status);

// 1 to 3 for "外部", "内部" and "机密区"; 0 for any other text.
int areaCode(std::string_view name);

} // namespace Q7
