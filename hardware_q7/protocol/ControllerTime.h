#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

// The controllers' forms of date and time, always local time.
namespace Q7 {

// A packed date holds year - 2000, month and day in 7, 4 and 5 bits, highest first; a packed time holds hour,
// minute and second / 2 in 5, 6 and 5.
std::string packedDateText(std::uint16_t date);
std::string packedTimeText(std::uint16_t time);
std::string packedDateTimeText(std::uint16_t date, std::uint16_t time);

// Year - 2000, month, day, hour, minute, second and weekday (0 is Sunday), each as two decimal digits.
using BcdDateTime = std::array<std::uint8_t, 7>;

BcdDateTime timeToBcd(const std::tm& time);
BcdDateTime nowAsBcd();
std::string bcdDateTimeText(const BcdDateTime& bcd);

} // namespace Q7
