#include "hardware_q7/doorservice/services/settings/ServiceSettings.h"

#include "hardware_q7/doorservice/utility/DbSetting.h"
#include "hardware_q7/doorservice/utility/DeviceSender.h"
#include "hardware_q7/doorservice/utility/NumberText.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"

namespace Q7 {
namespace {

int number(std::string_view section, std::string_view key, int fallback = 0) {
    return readSetting(IniFile::service, section, key, fallback);
}

std::string text(std::string_view section, std::string_view key) {
    constexpr std::size_t maxSize = 10'239;
    return readSetting(IniFile::service, section, key, "").substr(0, maxSize);
}

} // namespace

void readApplication() {
    appId = number("app", "appid");
    appDb = number("app" + intToString(appId), "db");
}

ServiceSettings readServiceSettings() {
    return {
        .port = number("net", "port", 50000),
        .antibackServicePort = number("net", "antiback-service-port", defaultDevicePort),
        .msgThreadCount = number("net", "thread-cnt", 1),
        .dbThreadCount = getDbInt("thread-cnt", appId, 1),
        .listUpdateInterval = number("common", "list-update-interval", 180),
        .devVersion = number("common", "dev-version", 1) == 0 ? FrameFormat::legacy : FrameFormat::current,

        .serverVerify = number("common", "server-verify"),
        .timezoneVerify = number("common", "timezone-verify"),
        .antibackVerify = number("common", "antiback-verify"),
        .serverOpen = number("common", "server-open"),
        .openForFail = number("common", "open-for-fail"),

        .manualinAllowout = number("common", "manualin-allowout") != 0,
        .openDelay = number("common", "open-delay", 3000),

        .keyIn = text("common", "key-in"),
        .keyOut = text("common", "key-out"),

        .limitInTime = number("common", "limit-in-time"),
        .limitInTimes = number("common", "limit-in-times"),
        .limitInTotaltimes = number("common", "limit-in-totaltimes"),
        .limitOutTime = number("common", "limit-out-time"),
        .limitOutTimes = number("common", "limit-out-times"),
        .limitOutTotaltimes = number("common", "limit-out-totaltimes"),
        .limitRemainTimes = number("common", "limit-remain-times"),

        .saveType = number("common", "save-type", 1),
        .format = text("data", "format"),
        .xmlFormat = text("data", "xmlFormat"),
        .datadir = text("data", "datadir"),

        .normalWave = text("data", "normal-wave"),
        .blackWave = text("data", "black-wave"),
        .unknownWave = text("data", "unknown-wave"),
        .badtimeWave = text("data", "badtime-wave"),
        .intimesWave = text("data", "intimes-wave"),
        .outtimesWave = text("data", "outtimes-wave"),
        .antibackWave = text("data", "antiback-wave"),
    };
}

} // namespace Q7
