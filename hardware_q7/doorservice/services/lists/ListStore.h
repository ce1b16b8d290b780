#pragma once

#include "hardware_q7/doorservice/services/lists/ListSet.h"

#include <memory>
#include <mutex>

namespace Q7 {

// Hands the lists that the maintenance thread loads over to the checks. A list is never changed once it is
// offered: a check keeps the list that was current when it began, however long it takes, and a list is freed when
// its last reader is done. Any thread may call any member.
class ListStore {
public:
    using List = std::shared_ptr<const ListSet>;

    // The list waits until a check takes it over; a newer one offered before that replaces it.
    void offerWhite(ListSet list);
    void offerBlack(ListSet list);

    // The list in force, empty until the first one is taken over. A pending list is taken over first, unless
    // `listLock` is held just then: a check never waits for it.
    List whiteList();
    List blackList();

private:
    struct Slot {
        List pending; // guarded by `listLock`
        List current; // guarded by `currentLock`
        // The list that `current` replaced, guarded by `currentLock`. The next offer frees it, so that no check
        // pays for freeing a large list, unless it was still reading it then.
        List retired;
    };
    List takeOver(Slot& slot);
    void offer(Slot& slot, ListSet list);

    std::mutex listLock;    // only held to hand a list over; `currentLock` may be taken under it
    std::mutex currentLock; // held to copy or replace a current list; no other lock is taken under it
    Slot white;
    Slot black;
};

// The door service's own.
ListStore& listStore();

} // namespace Q7
