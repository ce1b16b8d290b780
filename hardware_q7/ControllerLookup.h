#pragma once

#include "host/DRController.h"
#include "host/MemoryInfo.h"

#include <optional>
#include <string>

namespace Q7 {

// The host's controller of that board text, as it is now.
inline std::optional<host::DRController> controllerOf(const std::string& board) {
    return host::MemoryInfo::Instance()->getDoor()->getController(board);
}

inline const host::DRController* pointerTo(const std::optional<host::DRController>& controller) {
    return controller ? &*controller : nullptr;
}

// What names the controller's right-sync files: its global id, or its board text when it has none.
inline std::string rightFileKey(const host::DRController& controller) {
    return controller.globalId.empty() ? controller.board : controller.globalId;
}

} // namespace Q7
