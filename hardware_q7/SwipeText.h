#pragma once

#include "host/HostEvents.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the report hooks read from the texts that controllers send. Pure functions of their arguments.
namespace Q7 {

// The fields of a swipe, between "|"; missing ones are empty.
struct SwipeFields {
    static constexpr std::size_t number = 0;
    static constexpr std::size_t application = 1;
    static constexpr std::size_t device = 2; // the controller's id
    static constexpr std::size_t result = 3; // a ControllerResult
    static constexpr std::size_t logTime = 4;
    static constexpr std::size_t reader = 5; // from 1
    static constexpr std::size_t door = 6;   // from 1
    static constexpr std::size_t direction = 7;
    static constexpr std::size_t deviceName = 8; // shown in place of the id when not empty
    static constexpr std::size_t count = 9;

    std::array<std::string, count> field;

    const std::string& operator[](std::size_t index) const { return field.at(index); }
    std::string& operator[](std::size_t index) { return field.at(index); }

    // The device as the user sees it.
    const std::string& shownDevice() const { return field[deviceName].empty() ? field[device] : field[deviceName]; }
};

// A text without "|" carries only a number: its first 10 characters.
SwipeFields readSwipeText(std::string_view text);

// Fields 1 to 8 from another text of the same form; field 0 stays. A text of one field changes nothing.
void takeSwipeFields(SwipeFields& fields, std::string_view text);

// The payload of a signal report: "new;old|device|text|eight numbers|text|text". A text holds at most 127 bytes.
// Without the ";", or with an empty device, nothing behind them is read.
struct SignalText {
    int newBits = 0;
    int oldBits = 0;
    std::string device;
    std::string second;                  // the report counts only when this is not empty
    std::array<std::uint32_t, 8> info{}; // for signals 1 to 8: byte 0 the signal's type, byte 2 its value
};
SignalText readSignalText(std::string_view payload);

} // namespace Q7
