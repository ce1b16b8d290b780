#pragma once

#include "host/DRController.h"

#include <map>
#include <mutex>
#include <optional>
#include <string_view>

namespace host {

// The table of controllers: the sections of `file`, named by board text. Edits of the file are seen at once.
class DoorInfo {
public:
    static constexpr std::string_view file = ".\\config\\controllers.ini";

    static int count();

    std::optional<DRController> getController(std::string_view board) const;

    // Keeps the controller's `readerInfo` until the process ends; its other fields belong to the file.
    void update(const DRController& controller);

private:
    mutable std::mutex lock; // guards `readerInfoByBoard`
    std::map<std::string, std::string, std::less<>> readerInfoByBoard;
};

} // namespace host
