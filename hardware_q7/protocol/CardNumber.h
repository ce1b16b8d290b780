#pragma once

#include "hardware_q7/protocol/Bytes.h"

#include <array>
#include <string>
#include <string_view>

namespace Q7 {

// A card number as controllers hold it:
//   a plain card        0 and the number
//   a Wiegand card      0 and facility code * 65536 + number
//   an 18-character ID  its first 8 digits and its next 9; the check character is computed again
//   a 20-digit number   its two halves, told from an ID only by a long-card flag beside the words
struct CardWords {
    std::uint32_t high = 0;
    std::uint32_t low = 0;

    bool operator==(const CardWords&) const = default;
};

// From the first 8 bytes, where right records and log records alike hold them.
CardWords readCardWords(Bytes record);

// The check character (ISO 7064 MOD 11-2) of the first 17 characters. What is no digit counts as 0.
char idCheckChar(std::string_view id);

std::string cardIdText(CardWords card, bool asWiegand, bool isLongCard = false);

// The card text of a 28-byte right record.
std::string cardIdTextEx(Bytes rightRecord, bool asWiegand);

// A text of 20 characters is a 20-digit number, any other an ID. A half beyond 32 bits becomes all ones.
CardWords cardTextToId(std::string_view text);

// For card texts with letters: the first 8 bytes, filled up with zero bytes.
std::array<std::uint8_t, 8> rawCardBytes(std::string_view text);

// Whether the text holds an ASCII letter or any byte beyond ASCII.
bool hasLetter(std::string_view text);

constexpr std::uint32_t unreadableCard = 0xFFFFFFFF;

// Reads "037,04660" or a plain number; only the latter is cut by `low24BitsOnly`.
std::uint32_t wiegandTextToNumber(std::string_view text, bool low24BitsOnly);

} // namespace Q7
