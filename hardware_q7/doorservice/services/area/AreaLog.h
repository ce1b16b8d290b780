#pragma once

// The lines around each datagram's lines in the run log.
namespace Q7 {

constexpr const char* areaLogHead = "---------------------反潜回及余次服务----------------------\n";
constexpr const char* areaLogTail = "-----------------------------------------------------------\n";

} // namespace Q7
