#include "host/DoorInfo.h"

#include "host/TQString.h"
#include "platform/IniCache.h"

namespace host {
namespace {

// Only those that are set, so that a missing one reads as empty.
std::map<std::string, std::string> attributesOf(const platform::IniDocument& document, std::string_view board) {
    std::map<std::string, std::string> attributes;
    for (const auto& [key, attribute] : {std::pair{"right-mode", "rightMode"}, std::pair{"finger", "finger"}}) {
        if (const auto value = document.find(board, key))
            attributes.emplace(attribute, std::string{*value});
    }
    return attributes;
}

} // namespace

int DoorInfo::count() {
    return static_cast<int>(platform::readIni(file)->sectionCount());
}

std::optional<DRController> DoorInfo::getController(std::string_view board) const {
    const auto document = platform::readIni(file);
    if (!document->hasSection(board))
        return std::nullopt;
    const auto text = [&](std::string_view key) { return std::string{document->find(board, key).value_or("")}; };

    const std::lock_guard guard{lock};
    const auto readerInfo = readerInfoByBoard.find(board);
    return DRController{
        .board = std::string{board},
        .address = text("address"),
        .name = text("name"),
        .deviceType = text("device-type"),
        .readerDoors = TQString::GetIntList(text("reader-doors")),
        .readerInfo = readerInfo == readerInfoByBoard.end() ? "" : readerInfo->second,
        .number = std::string{board},
        .globalId = text("global-id"),
        .reachable = document->find(board, "reachable").value_or("1") != "0",
        .attributes = attributesOf(*document, board),
    };
}

void DoorInfo::update(const DRController& controller) {
    const std::lock_guard guard{lock};
    readerInfoByBoard.insert_or_assign(controller.board, controller.readerInfo);
}

} // namespace host
