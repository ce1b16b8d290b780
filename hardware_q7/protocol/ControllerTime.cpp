#include "hardware_q7/protocol/ControllerTime.h"

#include "platform/Clock.h"
#include "platform/Text.h"

#include <cstdio>

namespace Q7 {
namespace {

constexpr int firstYear = 2000;

std::uint8_t toBcd(int value) {
    return static_cast<std::uint8_t>(value % 100 / 10 * 16 + value % 10);
}

int fromBcd(std::uint8_t bcd) {
    return bcd / 16 * 10 + bcd % 16;
}

} // namespace

std::string packedDateText(std::uint16_t date) {
    return platform::formatText("%04d-%02d-%02d", firstYear + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
}

std::string packedTimeText(std::uint16_t time) {
    return platform::formatText("%02d:%02d:%02d", time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
}

std::string packedDateTimeText(std::uint16_t date, std::uint16_t time) {
    return packedDateText(date) + ' ' + packedTimeText(time);
}

PackedDateTime packDateTime(const std::tm& local) {
    constexpr int lastYear = firstYear + 127;
    if (local.tm_year + 1900 < firstYear)
        return {static_cast<std::uint16_t>(1 << 5 | 1), 0};
    if (local.tm_year + 1900 > lastYear)
        return {static_cast<std::uint16_t>(127 << 9 | 12 << 5 | 31),
                static_cast<std::uint16_t>(23 << 11 | 59 << 5 | 29)};
    return {
        static_cast<std::uint16_t>((local.tm_year + 1900 - firstYear) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday),
        static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2)};
}

PackedDateTime packDateTimeText(std::string_view text) {
    const std::string terminated{text};
    std::tm fields{};
    constexpr int allParts = 6;
    if (std::sscanf(terminated.c_str(), "%d-%d-%d %d:%d:%d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                    &fields.tm_hour, &fields.tm_min, &fields.tm_sec) != allParts)
        return unreadableDateTime;
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    fields.tm_isdst = -1;
    const std::time_t time = std::mktime(&fields);
    std::tm local{};
    if (time == static_cast<std::time_t>(-1) || localtime_r(&time, &local) == nullptr)
        return unreadableDateTime;
    return packDateTime(local);
}

BcdDateTime timeToBcd(const std::tm& time) {
    return {toBcd(time.tm_year + 1900), toBcd(time.tm_mon + 1), toBcd(time.tm_mday), toBcd(time.tm_hour),
            toBcd(time.tm_min),         toBcd(time.tm_sec),     toBcd(time.tm_wday)};
}

BcdDateTime nowAsBcd() {
    return timeToBcd(platform::localTime(platform::now()));
}

std::string bcdDateTimeText(const BcdDateTime& bcd) {
    return platform::formatText("%04d-%02d-%02d %02d:%02d:%02d", firstYear + fromBcd(bcd[0]), fromBcd(bcd[1]),
                                fromBcd(bcd[2]), fromBcd(bcd[3]), fromBcd(bcd[4]), fromBcd(bcd[5]));
}

} // namespace Q7
