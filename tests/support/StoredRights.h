#pragma once

#include "tests/support/Frames.h"

#include <optional>

namespace test {

// A controller's uploaded right store as its firmware reads it: the layout from the store fields of the run
// information, a right by the hash of its card words, its bucket and the slot bitmap. Written apart from the
// module's placement, so that each checks the other.
class StoredRights {
public:
    StoredRights(std::span<const std::uint8_t> eeprom, std::span<const std::uint8_t> flash);

    // The slot that holds the right with these card words, as many bytes as a slot has; none when the search
    // ends at a free slot, or gives up beyond the longest probe.
    std::optional<Frame> find(std::uint32_t cardHigh, std::uint32_t cardLow) const;

    std::uint32_t rightCount() const { return word32(runInfoAt + 8); }
    std::uint32_t recordSize() const { return size; }

    static std::uint32_t hash(std::uint32_t cardHigh, std::uint32_t cardLow);

private:
    static constexpr std::size_t runInfoAt = 512;

    std::uint32_t word32(std::size_t at) const;
    std::uint32_t word16(std::size_t at) const;
    bool isTaken(std::uint32_t slot) const;
    // What a slot starts with when it holds the right of these card words.
    Frame keyOf(std::uint32_t cardHigh, std::uint32_t cardLow) const;

    std::span<const std::uint8_t> eeprom;
    std::span<const std::uint8_t> flash;
    std::uint32_t mode = 0;
    std::uint32_t size = 28;
    std::uint32_t buckets = 0;
    std::uint32_t bucketSlots = 0; // of all buckets; 0 when the controller uses none
    std::uint32_t tanks = 0;
    std::uint32_t tankStartBlock = 0;
    std::uint32_t bitmapStartBlock = 0;
};

} // namespace test
