#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What the benchmark's controllers send and what they wait for.
namespace bench {

using Bytes = std::vector<std::uint8_t>;

// The card of entry `index` of the generated white list: ten decimal digits.
std::string cardOf(std::uint32_t index);

// A swipe report as a controller sends it: reader 1, door 1, entering, refused by the controller itself, so that the
// service judges it. `ackNo` (not 0) is the number that the acknowledgement carries back.
std::string swipeText(const std::string& card, std::uint32_t ackNo);

// A connection check that names the controller by its global id.
Bytes connectionCheck(const std::string& globalId);

// A package as it travels on TCP: two zero bytes and its length before it.
Bytes prefixed(const std::string& package);

// The acknowledgement numbers of the swipe acknowledgements found anywhere in `bytes`.
std::vector<std::uint32_t> acknowledgements(std::span<const std::uint8_t> bytes);

// A stored card record (report kind 2) as a controller sends it, whose confirmation carries `flag` back. Its ack
// number is 0, so that the service keeps it for the host and confirms it, but stores no pass record of it.
Bytes cardRecord(const std::string& card, std::uint32_t flag);

// The record flags of the record confirmations found anywhere in `bytes`.
std::vector<std::uint32_t> confirmations(std::span<const std::uint8_t> bytes);

// Whether `bytes` hold a remote-open frame.
bool holdsRemoteOpen(std::span<const std::uint8_t> bytes);

} // namespace bench
