#pragma once

#include "hardware_q7/protocol/DeviceRightRecord.h"

#include <span>

// The rights that the service hands to a controller that asks for them, as the body of a 0x56 answer (behind the
// report's record flag):
//   0..15  zero
//   16, 17 DD DD
//   18     0x20, the size of an item
//   19     n, the number of items, 1 to 30
//   20 + 32 i  item i: DD, the operation, n, i, then the 28 bytes of the right
namespace Q7 {

struct SyncReplyItem {
    static constexpr std::size_t size = 32;

    std::uint8_t operation; // 1 write, 2 delete, 3, 4 clear all
    DeviceRightRecord right;
};

constexpr std::size_t maxSyncReplyItems = 30;

// An operation that is none of 1 to 4 becomes 1.
std::uint8_t syncOperation(std::int64_t sequence);

// At most `maxSyncReplyItems` of the items, in order; empty for none.
OwnedBytes syncReply(std::span<const SyncReplyItem> items);

} // namespace Q7
