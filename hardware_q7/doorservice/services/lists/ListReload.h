#pragma once

#include "hardware_q7/doorservice/services/lists/ListStore.h"

namespace Q7 {

// The white list's own file, which the list server's persons are appended to as well.
inline constexpr const char* whiteListFile = "白名单.txt";

// Builds the white list and then the black list afresh from their files, download addresses and databases, and
// offers each that could be read whole to `store`; writes its keys to data/白名单_running.txt or
// data/黑名单_running.txt. A list whose source fails is not offered, and the one in force stays; the black list is
// reloaded whatever became of the white one. For the maintenance thread.
void reloadLists(ListStore& store);

} // namespace Q7
