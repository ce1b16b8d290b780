#include "hardware_q7/protocol/ControllerTime.h"

#include "platform/Clock.h"
#include "platform/Text.h"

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
