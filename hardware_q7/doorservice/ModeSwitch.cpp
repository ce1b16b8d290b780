#include "hardware_q7/doorservice/ModeSwitch.h"

#include "hardware_q7/doorservice/utility/DeviceSender.h"
#include "hardware_q7/doorservice/utility/Setting.h"

namespace Q7 {
namespace {

constexpr int noMode = -1;
constexpr int secondsPerDay = 86400;

// In seconds of the day, both ends included.
struct Window {
    int begin;
    int end;
    int mode;

    bool holds(int second) const { return begin <= second && second <= end; }
};

struct Schedule {
    Window first;
    Window second;
    int otherMode;
};

Schedule readSchedule() {
    const auto number = [](std::string_view key, int fallback) {
        return readSetting(IniFile::service, "common", key, fallback);
    };
    return {
        {number("mode-switch-begin1", 0), number("mode-switch-end1", secondsPerDay), number("mode-switch1", noMode)},
        {number("mode-switch-begin2", 0), number("mode-switch-end2", secondsPerDay), number("mode-switch2", noMode)},
        number("mode-switch3", noMode),
    };
}

int modeAt(const Schedule& schedule, int second) {
    if (schedule.first.holds(second) && schedule.first.mode != noMode)
        return schedule.first.mode;
    if (schedule.second.holds(second))
        return schedule.second.mode;
    return schedule.first.holds(second) ? noMode : schedule.otherMode;
}

// At UTC+8, whatever this computer's time zone.
int secondOfDay(platform::Time time) {
    return static_cast<int>(std::chrono::system_clock::to_time_t(time + std::chrono::hours{8}) % secondsPerDay);
}

} // namespace

void sendModeSwitch(const ACE_INET_Addr& peer) {
    static const Schedule schedule = readSchedule();
    const int mode = modeAt(schedule, secondOfDay(platform::now()));
    if (mode == noMode)
        return;
    sendControlMode(static_cast<std::uint8_t>(mode), peer);
}

} // namespace Q7
