#pragma once

#include "hardware_q7/doorservice/services/area/AreaPass.h"
#include "hardware_q7/protocol/CardNumber.h"
#include "hardware_q7/protocol/ControllerCommand.h"
#include "hardware_q7/protocol/DeviceConfigBlock.h"

#include <array>
#include <optional>
#include <string>

// The frames of the area server: the anti-passback query and its answer, and the answers that it gives in a
// controller's form to the tools that take it for one.
namespace Q7 {

constexpr std::size_t antibackQuerySize = 49;
constexpr auto antibackQueryCommand = ControllerCommand{0xC0};

struct AntibackQuery {
    std::array<std::uint8_t, 2> target; // frame bytes 32 and 33, which the answer carries back as its target
    CardWords card;
    int direction; // goingIn, goingOut or any other byte
};

// A query is exactly 49 bytes with command 0xC0; preamble, sequence number, length and checksum do not matter.
std::optional<AntibackQuery> readAntibackQuery(Bytes datagram);

// A card's key in the state files: "%010u" of the low word, or with a high word "%08u%09u" of both words and the
// check character of an ID number. Unlike the keys of rights, it never takes the Wiegand form.
std::string queryCardKey(CardWords card);

// 33 bytes with the next request sequence number.
OwnedBytes antibackAnswer(const AntibackQuery& query, PassResult result);

// What a controller answers to `requestCommand`: preamble 0xAA, the password, target and sequence fields all ones,
// result 1, or 0 when not `isDone`.
OwnedBytes controllerAnswer(std::uint8_t requestCommand, bool isDone, Bytes body = {});

using ConfigBlock = std::array<std::uint8_t, DeviceConfigBlock::extendedSize>;

// The block that the area server describes itself with until data/rom.bin gives another.
ConfigBlock builtInAreaServerBlock();

// The body of the answer to a search: the block with this computer's address, when it has one, in the place of the
// block's own addresses, mask 255.255.255.0, the extended form and fresh check bytes, then the run information,
// which holds only the right mode.
OwnedBytes searchAnswerBody(ConfigBlock block, std::optional<std::uint32_t> address, int rightMode);

// The block of a save request as data/rom.bin keeps it: its IP address also as gateway, server and second server,
// mask 255.255.255.255, the check bytes as they came.
ConfigBlock savedBlock(Bytes requestBlock);

} // namespace Q7
