#pragma once

#include "hardware_q7/protocol/Bytes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace host {
struct PERSONINFOA;
}

namespace Q7 {

// A date and time as the databases take it.
struct DateTime {
    std::int32_t year = 1900; // full year
    std::int32_t month = 1;   // 1 to 12
    std::int32_t day = 1;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t fraction = 0;
    std::int32_t precision = 0;
};

// The controller's part of a record. Every text is GBK.
struct DeviceBlock {
    std::string deviceId;
    std::string resultCode; // decimal
    std::string logTime;    // the controller's own time, as sent
    std::string reader;
    std::string door;
    std::string direction; // "1" in, "2" out
    std::string deviceName;
    std::string recordType;
    std::string eventType;
    std::string listField15; // of the card's list entry
    std::string listField9;
    std::string cardNoExt;
    std::string listField1;
};

// One attempt to pass: who, where, when, what the controller said and what the service decided. A value: copies
// travel to the storing threads. Every text is GBK, and its length counts bytes.
struct PassRecord {
    bool valid = true;
    DateTime passTime;     // local time of the record's making
    std::string timeText;  // the same, "%Y-%m-%d %H:%M:%S"
    std::string timeStamp; // the same, "%Y%m%d%H%M%S"
    std::string info;      // where it came from
    std::string cardNo;    // card or ID number
    std::string validFrom;
    std::string name;
    std::string sex;
    std::string nation;
    std::string birthday;
    std::string address;
    std::string validTo;
    std::string issuer;
    std::string idCardExtra;
    std::string verdictText; // each verdict word followed by ";"
    std::string openKind;    // "0", "1", "2", "9" or other
    std::string remark;
    DeviceBlock device;
    std::uint32_t ackNo = 0; // 0 for none

    // A report's payload or a swipe text, in one of four forms, parsed; `valid` says whether it is a record.
    // Nothing is read beyond the message, whatever it claims. Logs one line of what it found.
    static PassRecord fromReport(std::string_view peerText, Bytes message, bool isHttp);

    // A card read by the service's own reader, whose `text` names the reader's port: the person's fields, the
    // time of now and `info` "<text>-<text>". Logs one line of it.
    static PassRecord fromPerson(std::string_view text, const host::PERSONINFOA& person);

    // The record's fields, each followed by a tab, and a line feed. A tab or line break inside a field is written
    // as a blank, so that a field can neither end early nor start a record of its own.
    std::string toLine() const;
};

// Sets the three times from the clock.
void setNow(PassRecord& record);

// "info-cardNo-validFrom", where only the last two minus signs count. 0, or -1 with the record unchanged.
int parseSpecialIdText(PassRecord& record, std::string_view text);

// The person's fields from the white list's entry of `key`; empty texts where it has none.
void fillFromWhiteList(std::string_view key, PassRecord& record);

const char* openKindText(std::string_view code);
const char* openKindTextOf(const PassRecord& record);

// 1 in, 2 out, 0 unknown: the device's direction code, or else whichever key `info` holds, the out key first.
int readerDirection(const PassRecord& record, std::string_view keyIn, std::string_view keyOut);
const char* directionText(const PassRecord& record, std::string_view keyIn, std::string_view keyOut);

} // namespace Q7
