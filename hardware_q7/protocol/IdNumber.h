#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The rules of the 18-character ID number that readers send in place of a card number. Pure functions.
namespace Q7 {

constexpr std::size_t idNumberSize = 18;

// A card number of several blocks, between "-", one of which is an ID number. Two forms:
// "a-b-c-idNumber-name" (the remark is "b-c-a") and "serial-name-idNumber-remark[-more]".
struct BlockNumber {
    std::string idNumber;
    std::string name;
    std::string remark;
    std::string serialKey; // the serial of the second form as 8 hex digits; empty in the first form
};

// How the second form is read: the driver needs a name and keeps the fourth part as the remark; the service takes
// an empty name too and joins the fourth and fifth parts with "-".
struct BlockNumberReading {
    bool needsName = true;
    bool remarkJoinsFifthPart = false;
};

std::optional<BlockNumber> splitBlockNumber(std::string_view number, BlockNumberReading reading = {});

// What the 17th character of an ID number says when it is not a digit.
enum class NonDigitSex {
    female,   // only an odd digit means male
    byOddByte // any character whose byte is odd means male
};

// "男" or "女", in GBK. A number too short for the 17th character is female.
std::string sexOfIdNumber(std::string_view idNumber, NonDigitSex nonDigit = NonDigitSex::female);

// "yyyy-mm-dd" from characters 7 to 14; what the number lacks stays empty.
std::string birthDateOfIdNumber(std::string_view idNumber);

} // namespace Q7
