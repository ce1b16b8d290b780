#include "hardware_q7/protocol/SyncReply.h"

#include "tests/support/Frames.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::hex;

std::vector<SyncReplyItem> itemsForCards(std::uint32_t count) {
    std::vector<SyncReplyItem> items;
    for (std::uint32_t card = 1; card <= count; ++card) {
        DeviceRightRecord right;
        right.setCard({0, card});
        right.setReaders(0xFF);
        items.push_back({static_cast<std::uint8_t>(card == 2 ? 2 : 1), right});
    }
    return items;
}

TEST(SyncReply, AFullReplyNumbersItsThirtyItems) {
    const OwnedBytes reply = syncReply(itemsForCards(30));
    ASSERT_EQ(reply.size(), 980U);
    EXPECT_EQ(hex(Bytes{reply}.first(20)), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 dd dd 20 1e");
    EXPECT_EQ(hex(Bytes{reply}.subspan(20, 32)), "dd 01 1e 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 "
                                                 "00 ff 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(hex(Bytes{reply}.subspan(52, 4)), "dd 02 1e 01");
    EXPECT_EQ(hex(Bytes{reply}.subspan(948, 32)), "dd 01 1e 1d 00 00 00 00 1e 00 00 00 00 00 00 00 00 00 00 00 "
                                                  "00 ff 00 00 00 00 00 00 00 00 00 00");
}

TEST(SyncReply, HoldsAtMostThirtyAndNothingForNone) {
    EXPECT_EQ(syncReply(itemsForCards(31)).size(), 980U);
    EXPECT_EQ(hex(syncReply(itemsForCards(1))).substr(48, 11), "dd dd 20 01");
    EXPECT_TRUE(syncReply({}).empty());
}

TEST(SyncReply, AnOperationOutsideOneToFourIsAWrite) {
    const std::vector<std::pair<std::int64_t, int>> cases{{1, 1}, {2, 2}, {3, 3}, {4, 4},
                                                          {0, 1}, {5, 1}, {9, 1}, {-2, 1}};
    for (const auto& [sequence, operation] : cases)
        EXPECT_EQ(syncOperation(sequence), operation) << sequence;
}

} // namespace
} // namespace Q7
