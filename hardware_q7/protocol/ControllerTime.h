#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// The controllers' forms of date and time, always local time.
namespace Q7 {

// A packed date holds year - 2000, month and day in 7, 4 and 5 bits, highest first; a packed time holds hour,
// minute and second / 2 in 5, 6 and 5.
std::string packedDateText(std::uint16_t date);
std::string packedTimeText(std::uint16_t time);
std::string packedDateTimeText(std::uint16_t date, std::uint16_t time);

struct PackedDateTime {
    std::uint16_t date;
    std::uint16_t time;

    bool operator==(const PackedDateTime&) const = default;
};

// What a time that cannot be read packs to.
constexpr PackedDateTime unreadableDateTime{0xFFFF, 0xFFE0};

// Local time. A time before 2000 packs as 2000-01-01 00:00:00, one after 2127 as 2127-12-31 23:59:58, the last that
// the words hold.
PackedDateTime packDateTime(const std::tm& local);

// Reads "%d-%d-%d %d:%d:%d" as local time, which also carries over a day beyond its month; a text without all six
// numbers, or one that gives no local time, packs to `unreadableDateTime`.
PackedDateTime packDateTimeText(std::string_view text);

// Year - 2000, month, day, hour, minute, second and weekday (0 is Sunday), each as two decimal digits.
using BcdDateTime = std::array<std::uint8_t, 7>;

BcdDateTime timeToBcd(const std::tm& time);
BcdDateTime nowAsBcd();
std::string bcdDateTimeText(const BcdDateTime& bcd);

} // namespace Q7
