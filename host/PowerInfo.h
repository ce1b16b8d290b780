#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace host {

// One access right of a card, or of a person without one, for one controller. Texts are GBK.
struct PowerInfo {
    std::string card;      // empty when the right belongs to a person without a card
    std::string fullCard;  // the card in full, as controllers and right-sync lines name it
    std::string startTime; // "%d-%d-%d %d:%d:%d"
    std::string endTime;
    std::array<std::uint16_t, 4> timeZones{};
    std::uint64_t readerMask = 0;
    int remainCount = 0;
    std::string remainCountText;
    int area = 0; // 0 unknown, 1 outside, 2 inside, 3 classified
    int type = 0;
    int rightByte = 0; // 8 bits that controllers keep beside the right
    int rightBits = 0; // 3 further bits of the same kind
    int antiback = 0;
    int parcel = 0;
    int arrears = 0;
    int userFlag1 = 0;
    int userFlag2 = 0;
    int userFlag3 = 0;
    std::string staffNumber;
    int extra = 0;

    const std::string& getFullCard() const { return fullCard; }
    void setFullCard(std::string card) { fullCard = std::move(card); }

    // The full card as an unsigned decimal number; 0 when it is none.
    std::uint32_t GetIntFullCard() const;

    std::unique_ptr<PowerInfo> clone() const { return std::make_unique<PowerInfo>(*this); }

    // A text from which fromString gives back every field.
    std::string asString() const;

    // 0, or -1 with `right` unchanged when the text is no asString of a right.
    static int fromString(std::string_view text, PowerInfo& right);

    bool operator==(const PowerInfo&) const = default;
};

} // namespace host
