#include "hardware_q7/protocol/SyncReply.h"

namespace Q7 {
namespace {

constexpr std::size_t headSize = 20;
constexpr std::size_t markAt = 16;
constexpr std::size_t itemSizeAt = 18;
constexpr std::size_t countAt = 19;
constexpr std::uint8_t mark = 0xDD;

// Within an item.
constexpr std::size_t operationAt = 1;
constexpr std::size_t itemCountAt = 2;
constexpr std::size_t indexAt = 3;
constexpr std::size_t rightAt = 4;

} // namespace

std::uint8_t syncOperation(std::int64_t sequence) {
    constexpr std::int64_t highest = 4;
    return sequence >= 1 && sequence <= highest ? static_cast<std::uint8_t>(sequence) : 1;
}

OwnedBytes syncReply(std::span<const SyncReplyItem> items) {
    items = items.first(std::min(items.size(), maxSyncReplyItems));
    if (items.empty())
        return {};
    const auto count = static_cast<std::uint8_t>(items.size());
    OwnedBytes reply(headSize + SyncReplyItem::size * items.size());
    ByteWriter writer{reply};
    writer.fill(markAt, 2, mark);
    writer.u8(itemSizeAt, SyncReplyItem::size);
    writer.u8(countAt, count);
    for (std::uint8_t index = 0; index < count; ++index) {
        const std::size_t at = headSize + SyncReplyItem::size * index;
        writer.u8(at, mark);
        writer.u8(at + operationAt, items[index].operation);
        writer.u8(at + itemCountAt, count);
        writer.u8(at + indexAt, index);
        writer.bytes(at + rightAt, items[index].right.bytes());
    }
    return reply;
}

} // namespace Q7
