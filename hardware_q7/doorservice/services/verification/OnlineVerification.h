#pragma once

#include "hardware_q7/doorservice/services/records/PassRecord.h"
#include "hardware_q7/protocol/Bytes.h"

#include <string>
#include <string_view>

// Asking an outside web server about a card. Any thread may ask, beside others; no lock is held during a request.
namespace Q7 {

// `[common] online-url` and `[common] online-success-flag` of the service's configuration, read once.
const std::string& onlineUrl();
const std::string& onlineSuccessFlag();

// Whether the online check is on: an online URL, or the signed request of `[app5] enabled`.
bool isOnlineCheckOn();

// Sends the card, and by `[common] online-mode` the holder's data and photo, and gives the server's answer in
// `answer` whenever a request was made. True when the request succeeded and the answer matches the success flag.
bool verifyOnline(const PassRecord& record, std::string& answer);

// The answer, without its final line end, is one of the flag's items between ";".
bool matchOnlineFlagExact(std::string_view answer);

// One of the flag's items between "|" stands in the answer.
bool matchOnlineFlagContains(std::string_view answer);

// The MD5 digest as 32 lower-case hexadecimal digits.
std::string md5Hex(Bytes bytes);

} // namespace Q7
