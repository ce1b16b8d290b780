#include "hardware_q7/doorservice/services/lists/ListStore.h"

#include <utility>

namespace Q7 {

void ListStore::offerWhite(ListSet list) {
    offer(white, std::move(list));
}

void ListStore::offerBlack(ListSet list) {
    offer(black, std::move(list));
}

ListStore::List ListStore::whiteList() {
    return takeOver(white);
}

ListStore::List ListStore::blackList() {
    return takeOver(black);
}

void ListStore::offer(Slot& slot, ListSet list) {
    auto offered = std::make_shared<const ListSet>(std::move(list));
    List retired; // both freed here, outside the locks, and not by a check
    List replaced;
    // In the order of `takeOver`, so that no check takes a list over between the two.
    const std::lock_guard listGuard{listLock};
    const std::lock_guard currentGuard{currentLock};
    retired = std::exchange(slot.retired, nullptr);
    replaced = std::exchange(slot.pending, std::move(offered));
}

ListStore::List ListStore::takeOver(Slot& slot) {
    std::unique_lock held{listLock, std::try_to_lock};
    // A list taken over is installed before `listLock` is let go, so that one taken later cannot be overtaken by
    // it and the lists in force never get older.
    const std::lock_guard guard{currentLock};
    if (held.owns_lock() && slot.pending)
        slot.retired = std::exchange(slot.current, std::exchange(slot.pending, nullptr));
    if (!slot.current)
        slot.current = std::make_shared<const ListSet>();
    return slot.current;
}

ListStore& listStore() {
    static ListStore store;
    return store;
}

} // namespace Q7
