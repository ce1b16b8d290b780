#pragma once

#include "hardware_q7/protocol/DeviceRightRecord.h"
#include "hardware_q7/protocol/Scramble.h"

#include <optional>
#include <string>
#include <string_view>

// The text form of one queued right operation, one line of a controller's right-sync files:
//   【序号=1;卡号=12345;生效时间=2024-01-01 00:00:00;失效时间=2025-12-31
//   23:59:59;时段=1;读头=3;次数余额=0;位置=未知;类型=0;
//    反潜回=0;包裹=0;欠费=0;用户标志1=0;用户标志2=0;用户标志3=0;】
// A right of mode 1 has 名称=<the holder's name> in place of the two times. Texts are GBK.
namespace Q7 {

enum class RightOperation { write = 1, remove = 2, clearAll = 4 };

// The values of an add line.
struct RightLineValues {
    std::string card;
    std::string start; // "%d-%d-%d %d:%d:%d"
    std::string end;
    std::uint16_t zone = 0;
    std::uint64_t readers = 0;
    int count = 0;
    int antiback = 0;
    int parcel = 0;
    int arrears = 0;
    int userFlag1 = 0;
    int userFlag2 = 0;
};

// Each line ends with "\n". None when a text holds what would end its value or the line early, or when the card or a
// time of an add line is empty.
std::optional<std::string> rightAddLine(const RightLineValues& values);
// An add line's form under another operation, for lists that give a removed card all its values.
std::optional<std::string> rightLineWithValues(RightOperation operation, const RightLineValues& values);
std::optional<std::string> rightDeleteLine(std::string_view card);
std::string rightClearLine();

// Whether the text can stand as a value of a line.
bool isRightLineValue(std::string_view text);

struct CardScramble {
    std::uint32_t code = 0; // 0 leaves the card words as they are
    const ScrambleTable* table = nullptr;
};

// Fills `record`, which the caller has zeroed, from one line without its line end, and gives the card text. The
// two times or the name are read in whichever form the line has. A line that does not match leaves the fields that
// did not match at 0 and may give an empty card text. Each value counts up to 127 bytes. `sequence`, unless null,
// receives the value of 序号.
std::string parseRightText(std::string_view line, DeviceRightRecord& record, bool force3byte, std::string* sequence,
                           const CardScramble& scramble);

} // namespace Q7
