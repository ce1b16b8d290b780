#include "host/EventManager.h"

namespace host {

CEventManager* CEventManager::Instance() {
    static CEventManager manager;
    return &manager;
}

void CEventManager::addListener(int event, CEventHandler* listener) {
    const std::lock_guard guard{lock};
    listeners[event].push_back(listener);
}

void CEventManager::removeListener(int event, CEventHandler* listener) {
    const std::lock_guard guard{lock};
    std::erase(listeners[event], listener);
}

std::vector<int> CEventManager::notify(int event, std::intptr_t param, void* data) {
    std::vector<int> results;
    for (CEventHandler* listener : listenersOf(event))
        results.push_back(listener->handle(event, param, data));
    return results;
}

std::vector<CEventHandler*> CEventManager::listenersOf(int event) {
    const std::lock_guard guard{lock};
    return listeners[event];
}

} // namespace host
