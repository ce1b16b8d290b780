#include "host/DoorCommMgr.h"

#include "host/MemoryInfo.h"

namespace host {

CDoorCommMgr* CDoorCommMgr::Instance() {
    static CDoorCommMgr manager;
    return &manager;
}

UdpCommunicator* CDoorCommMgr::getCommByBoard(std::string_view board) {
    const auto controller = MemoryInfo::Instance()->getDoor()->getController(board);
    const auto address = controller ? parseAddress(controller->address) : std::nullopt;
    if (!address)
        return nullptr;

    const std::lock_guard guard{lock};
    return &communicators.try_emplace(*address, *address).first->second;
}

} // namespace host
