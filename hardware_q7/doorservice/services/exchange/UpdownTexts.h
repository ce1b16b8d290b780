#pragma once

#include "hardware_q7/doorservice/services/exchange/UserInfo.h"
#include "hardware_q7/doorservice/services/records/PassRecord.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The messages of the list server's exchange: the requests, and what an answer says. Texts are GBK; nothing here
// reads or writes anything else.
//
// Element names and markers match in any case, and values are cut from the answer as it was sent and unescaped. A
// value in a request is escaped for XML; the rest of a request is fixed text that servers rely on, its declaration
// without a question mark and the blanks in the closing tag of PASSTIME included.
namespace Q7 {

std::string downloadRequest(int index, int perCount);

// What a reference to a character that GBK lacks becomes: a control byte, which the white list treats as it treats
// any other.
inline constexpr char noGbkForm = '\x1A';

// The text with each of the five entities of XML and each reference "&#N;" or "&#xN;" replaced by its character in
// GBK. An "&" that begins none of them stays.
std::string xmlUnescaped(std::string_view text);

// The text with each control byte, line breaks included, as a blank, so that it stays one line of a log.
std::string blankedControls(std::string_view text);

// The records of the batch whose door was opened, each with the number of records loaded for the whole pass.
std::string uploadRequest(std::size_t loadedCount, std::span<const PassRecord> batch);

// Whether the answer holds the marker, in any case.
bool holdsMarker(std::string_view answer, std::string_view marker);

// Whether both tags of the element stand in the answer.
bool holdsElement(std::string_view answer, std::string_view name);

// The numbers read from just after their start tags, 0 for a missing one; the error message between its tags,
// empty when either is missing, with its control bytes blanked.
struct AnswerHead {
    int errorCode = 0;
    int totalRecord = 0;
    std::string errorMessage;
};
AnswerHead readAnswerHead(std::string_view answer);

// A person for each USERID, whose other elements are looked for only before the next USERID. A missing or
// self-closed element gives an empty text. The numbers, CERTSN and CID, lose the blanks around them (those that a
// list file trims from a line).
std::vector<UserInfo> readUsers(std::string_view answer);

// A certificate number followed by "0000" and the check character of those 17 characters, so that it has the form of
// an ID number; empty for an empty one.
std::string certSnOf(std::string_view certificate);

// How a record's number is sent: a number of at least 18 characters whose characters 13 to 16 are not all zero is
// an ID number, sent as CID; any other stands for the certificate number that `certSnOf` made up, whose first 13
// characters are sent as CERTSN.
struct UploadNumbers {
    std::string certSn;
    std::string cid;
};
UploadNumbers uploadNumbersOf(std::string_view cardNo);

} // namespace Q7
