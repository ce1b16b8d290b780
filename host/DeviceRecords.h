#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <map>
#include <string>

// The host's records that a door driver fills for what it reads from a controller. All texts are GBK.
namespace host {

using AttributeMap = std::map<std::string, std::string>;

// One entry of a controller's record log, as a poll or an asynchronous read gives it.
struct CardScanInfo {
    std::string swipeTime; // "%Y-%m-%d %H:%M:%S"
    std::string cardNo;
    int doorIndex = 0;   // from 0; -1 where the record names none
    int readerIndex = 0; // from 0; -1 where the record names none
    bool passed = false;
    std::string remark;
    std::string resultInfo;
    std::string resultDetail;
    int recordFlags = 0;
    std::string recordKind; // "isNull", "isEvent", "isLog", "isOperLog" or empty
    platform::Time deviceTime{};
    std::uint32_t recordWord1 = 0;
    std::uint32_t recordWord2 = 0;
};

// The same entry, read by its position.
struct CardRecord {
    std::string swipeTime;
    std::string cardNo;
    int doorIndex = 0;
    int readerIndex = 0;
    bool passed = false;
    std::string resultInfo;
    int recordFlags = 0;
};

// What the host asks of a controller's version query, and what it is told: both go in the attributes.
struct HardwareInfo {
    AttributeMap attributes;
};

// A controller found on the network, and the network settings to give it.
struct IpDeviceInfo {
    int id = 0;
    std::string name;
    std::string mac; // "00.ab.cc.65.01.02"
    std::string ip;
    std::string mask;
    std::string gate;
    std::string port;
    std::string flag;       // "%05d"
    std::string server;     // "a.b.c.d:port"
    std::string areaServer; // "a.b.c.d:port"
    std::string groupNo;
    std::string deviceNo;
    AttributeMap attributes;
};

} // namespace host
