#pragma once

#include "hardware_q7/doorservice/services/area/AreaPass.h"
#include "hardware_q7/doorservice/services/area/StateFile.h"

namespace Q7 {

// What the area server keeps of each card: its position in [pos] of .\antiback.ini and its remaining passes in
// [remain] of .\remain.ini, both under the card's key. A card without entries is free and unlimited.
//
// Format: ini files of decimal values, CR LF line ends; a value may be followed by blanks.
//
// Only the area server touches the files. For one thread at a time.
class AreaState {
public:
    AreaState();

    // Decides a query and writes what a pass changes, position first.
    PassDecision pass(const std::string& key, int direction, PassRules rules);

    // The results say whether the files could be written.
    // A right given: free either way, with that many passes left (65535 for no limit).
    bool grant(const std::string& key, int remain);
    // A right taken: barred either way, no passes left.
    bool revoke(const std::string& key);
    // All rights taken: every card is free and unlimited again. The files go; the objects notice that at their next
    // use.
    static bool clear();

private:
    StateFile positions;
    StateFile remains;
};

} // namespace Q7
