#include "hardware_q7/CDoorQ7.h"
#include "hardware_q7/doorservice/utility/NumberText.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "host/MemoryInfo.h"
#include "host/Profile.h"
#include "host/TQString.h"

#include <set>

namespace Q7 {
namespace {

constexpr int wayIn = 1;
constexpr int wayOut = 2;

std::optional<host::DRController> findController(const std::string& board) {
    return host::MemoryInfo::Instance()->getDoor()->getController(board);
}

// What the controller last reported of its readers, in this run or an earlier one.
std::vector<int> readerBytesOf(const host::DRController& controller) {
    if (!controller.readerInfo.empty())
        return host::TQString::GetIntList(controller.readerInfo);
    return host::getIntList("reader-info", controller.board, iniPath(IniFile::checkDoor));
}

std::optional<int> reportedDirection(const std::vector<int>& readerBytes, int reader) {
    constexpr std::size_t reportedReaders = 8;
    constexpr int wayOutFlag = 8;
    const auto index = static_cast<std::size_t>(reader);
    if (index >= std::min(reportedReaders, readerBytes.size()))
        return std::nullopt;
    return (readerBytes[index] & wayOutFlag) != 0 ? wayOut : wayIn;
}

// Where readers come in pairs, the odd one leads out.
int usualDirection(int deviceType, int kind, int reader) {
    constexpr int singleReaderType = 5;
    constexpr int pairedReaderType = 6;
    const bool isPaired =
        deviceType == pairedReaderType || (deviceType != singleReaderType && (kind == 1 || kind == 2));
    return isPaired && reader % 2 != 0 ? wayOut : wayIn;
}

// For each table that has any, the doors of its readers.
std::map<int, std::set<int>> loadReaderToDoorTable() {
    constexpr int tableCount = 10;
    constexpr int readerCount = 128;
    std::map<int, std::set<int>> doorsByTable;
    for (int table = 1; table <= tableCount; ++table) {
        const std::string section = platform::formatText("reader-to-door-%d", table);
        for (int reader = 0; reader < readerCount; ++reader) {
            if (const int door = readSetting(IniFile::checkDoor, section, intText(reader), -1); door >= 0)
                doorsByTable[table].insert(door);
        }
    }
    return doorsByTable;
}

} // namespace

int CDoorQ7::getDoorByReader(int /*kind*/, int reader, const std::string& board) {
    const auto controller = findController(board);
    return controller ? controller->getDoorByReader(reader) : -1;
}

int CDoorQ7::getDirByReader(int kind, int reader, const std::string& board) {
    const auto controller = findController(board);
    if (!controller)
        return 0;
    return reportedDirection(readerBytesOf(*controller), reader)
        .value_or(usualDirection(host::TQString::GetInt(controller->deviceType), kind, reader));
}

int CDoorQ7::getDoorIndex(int table, std::map<int, std::string>& doors) {
    static const auto readerToDoorTable = loadReaderToDoorTable();
    const auto found = readerToDoorTable.find(table);
    if (found == readerToDoorTable.end())
        return -1;
    for (const int door : found->second)
        doors.try_emplace(door);
    return 0;
}

} // namespace Q7
