#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>

// The events that a driver raises through CEventManager::notify, and what comes with them. Texts are GBK.
namespace host {

// Whether the host accepts a record report. param: the sender's address (an ACE_INET_Addr pointer); data: a
// RecordOffer, whose "success" a listener sets when it has kept the record.
constexpr int recordOfferEvent = 205;

// A card was read. param: a CardScanInfoEx pointer; data: a PersonList pointer.
constexpr int cardScanEvent = 206;

// A signal changed. param: signal number (from 1) * 65536 + its new state, 0 or 1; data: the device text (char
// pointer, zero-terminated).
constexpr int signalChangeEvent = 207;

// A card number was read. param: the number's low 24 bits; data, as an integer: direction * 256 + 1.
constexpr int cardNumberEvent = 209;

// An ID number was read. param: a pointer to a 64-bit value that is 0; data: a PersonList pointer.
constexpr int idNumberEvent = 1002;

// An application signal. param: the signal's value; data: the device text (char pointer, zero-terminated).
constexpr int applicationSignalEvent = 90013;

struct RecordOffer {
    std::span<const std::uint8_t> report;
    std::map<std::string, std::string> attributes; // "success", "0" until a listener accepts
};

// Of a person read from a card: 0 name, 1 sex, 2 nation, 3 birth date, 4 number, 5 address, 6 issuer, 7 valid
// from, 8 valid to, 9 block text, 10 unused, 11 direction (for an ID number), 12 block key.
using PersonList = std::array<std::string, 13>;

struct CardScanInfoEx {
    int bizId = 0;
    int readerIndex = 0; // from 0
    int doorIndex = 0;   // from 0
    int direction = 0;
    std::string card;
    bool success = false;
    std::string resultText;
    std::string application;
    std::string logTime;
    std::string description;
    int deviceId = 0;
    int cardKind = 0;   // the host's code; drivers of networked controllers give 0
    int sourceKind = 0; // the host's code; drivers of networked controllers give 2
    std::string peer;
    std::string device;    // as shown to the user
    std::string transport; // "udp" or "tcp"
};

} // namespace host
