#pragma once

#include "hardware_q7/protocol/ServiceFrames.h"

#include <string>

namespace Q7 {

// What the service reads at each start and keeps until it stops. `readServiceSettings` has the keys and defaults.
struct ServiceSettings {
    int port;                // UDP and TCP
    int antibackServicePort; // 0 for none
    int msgThreadCount;      // without workers the event loop handles the messages itself
    int dbThreadCount;
    int listUpdateInterval; // seconds
    FrameFormat devVersion;

    // Direction masks: 1 is in, 2 is out, and 3 is both and also a swipe without a direction.
    int serverVerify;
    int timezoneVerify;
    int antibackVerify;
    int serverOpen;
    int openForFail;

    bool manualinAllowout;
    int openDelay; // milliseconds

    // A swipe without a direction code takes its direction from whichever of these its info text contains.
    std::string keyIn;
    std::string keyOut;

    // For each direction: a span in seconds, 0 for since midnight, and how often one card and all cards may pass in it.
    int limitInTime;
    int limitInTimes;
    int limitInTotaltimes;
    int limitOutTime;
    int limitOutTimes;
    int limitOutTotaltimes;
    int limitRemainTimes; // how many may be inside

    int saveType;          // 0 files only, 1 the database, 2 a URL
    std::string format;    // of the record files: "xml" or "txt"
    std::string xmlFormat; // the template of the former
    std::string datadir;

    std::string normalWave;
    std::string blackWave;
    std::string unknownWave;
    std::string badtimeWave;
    std::string intimesWave;
    std::string outtimesWave;
    std::string antibackWave;
};

// Sets `appId` and `appDb`.
void readApplication();

// Needs `appId`.
ServiceSettings readServiceSettings();

} // namespace Q7
