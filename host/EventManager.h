#pragma once

#include "host/EventHandler.h"

#include <map>
#include <mutex>
#include <vector>

namespace host {

class CEventManager {
public:
    static CEventManager* Instance();

    void addListener(int event, CEventHandler* listener);

    // Does not wait for a `notify` that is under way.
    void removeListener(int event, CEventHandler* listener);

    // Calls the event's listeners in the order they were added, with no lock held, and gives their results.
    std::vector<int> notify(int event, std::intptr_t param, void* data);

private:
    std::vector<CEventHandler*> listenersOf(int event);

    std::mutex lock; // guards `listeners`
    std::map<int, std::vector<CEventHandler*>> listeners;
};

} // namespace host
