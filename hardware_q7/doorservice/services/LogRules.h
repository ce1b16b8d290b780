#pragma once

#include "hardware_q7/doorservice/utility/ServiceLog.h"

// The ruled lines between which the run log shows the handling of one message.
namespace Q7 {

constexpr const char* synchronousTitle = "同步消息";
constexpr const char* asynchronousTitle = "异步消息";

inline void logOpeningRule(const char* title) {
    serviceLog("-------------------------%s--------------------------\n", title);
}

inline void logClosingRule() {
    serviceLog("-----------------------------------------------------------\n");
}

} // namespace Q7
