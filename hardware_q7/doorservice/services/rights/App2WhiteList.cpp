#include "hardware_q7/doorservice/services/rights/App2WhiteList.h"

#include "hardware_q7/doorservice/services/rights/App2Lines.h"
#include "hardware_q7/doorservice/utility/FileData.h"
#include "hardware_q7/doorservice/utility/HttpClient.h"
#include "hardware_q7/doorservice/utility/RightSyncFiles.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/protocol/ReportHeader.h"
#include "host/TQString.h"
#include "platform/IniWriter.h"
#include "platform/Text.h"

#include <mutex>
#include <vector>

namespace Q7 {
namespace {

constexpr int app2 = 2;

// The machine code of the installation; without one the application does nothing.
const Setting<std::string> app2Code{IniFile::service, "app2", "code", ""};
// The list's URL, with %s for the machine code and %% for a percent sign.
const Setting<std::string> app2WhiteUrl{IniFile::service, "app2", "white-url", ""};
// The controllers that have checked in, each followed by ";". Written by addApp2GlobalId, read by initApp2; the
// key's name matches in any case.
const Setting<std::string> app2GlobalIdsKept{IniFile::service, "app2", "globalIds", ""};
const Setting<std::string> app2GlobalIds{IniFile::local, "app2", "globalids", ""};

// What the setting can hold.
constexpr std::size_t maxIdListSize = 10'239;
// Far beyond any controller's id, and short enough to name a file.
constexpr std::size_t maxIdSize = 64;

const std::string listFile = "一次性网络白名单.txt";
const std::string previousListFile = "一次性网络白名单.bak";
const std::string downloadFile = "一次性网络白名单.download";

bool isUsableId(std::string_view id) {
    return id.size() <= maxIdSize && platform::isPlainIniValue(id);
}

std::vector<std::string> idsOf(std::string_view list) {
    std::vector<std::string> ids;
    for (const std::string_view item : platform::split(list, ";")) {
        if (const std::string_view id = platform::trimText(item); isUsableId(id))
            ids.emplace_back(id);
    }
    return ids;
}

void writeHistory(const std::string& lines) {
    const std::string folder = "权限同步\\app2生成历史";
    platform::createFolders(folder);
    writeNewTextFile(folder + "\\" + host::TQString::GetTimeString(platform::now(), "%Y%m%d%H%M%S"), lines);
}

// True when every controller got the lines.
bool queueForControllers(const std::string& lines) {
    if (lines.empty())
        return true;
    platform::createFolder(rightSyncFolder);
    bool isQueued = true;
    for (const std::string& id : idsOf(app2GlobalIds.get())) {
        if (!appendPendingRights(id, lines)) {
            serviceLog("写文本文件数据失败，文件名=%s\n", syncPendingPath(id).c_str());
            isQueued = false;
        }
    }
    return isQueued;
}

// The download becomes the list, and the list the previous one.
void keepDownload(const std::string& list) {
    const bool isFirst = !platform::fileExists(listFile);
    if (isFirst)
        platform::removeFile(previousListFile);
    if (isFirst || platform::replaceFile(previousListFile, list)) {
        platform::renameFile(downloadFile, listFile);
        return;
    }
    // The next start compares with this list again, and queues the same lines once more.
    serviceLog("写文本文件数据失败，文件名=%s\n", previousListFile.c_str());
}

} // namespace

void initApp2() {
    if (appId != app2)
        return;
    const std::string code = app2Code.get();
    if (code.empty()) {
        serviceLog("app2没有配置机器码\n");
        return;
    }
    const std::string url = platform::fillTemplate(app2WhiteUrl.get(), {code});
    if (url.empty())
        return;

    platform::removeFile(downloadFile);
    HttpClient::downloadToFile(url, downloadFile, &serviceRunning);
    const std::string downloaded = platform::readFile(downloadFile).value_or("");
    if (downloaded.empty()) {
        serviceLog("一次性网络白名单下载失败\n");
        platform::removeFile(downloadFile);
        return;
    }
    const auto list = platform::fileExists(listFile) ? platform::readFile(listFile) : std::string{};
    if (!list) {
        // Taken for empty, it would add every card and remove none.
        serviceLog("一次性网络白名单读取失败，文件名=%s\n", listFile.c_str());
        return;
    }
    if (*list == downloaded) {
        serviceLog("一次性网络白名单没有变化\n");
        keepDownload(*list);
        return;
    }

    serviceLog("一次性网络白名单需要更新\n");
    const std::string lines = app2SyncLines(cardNumbersOf(*list), cardNumbersOf(downloaded));
    writeHistory(lines);
    if (queueForControllers(lines))
        keepDownload(*list);
    else
        serviceLog("一次性网络白名单的权限未能全部写入，下次启动时再次生成\n");
}

void addApp2GlobalId(std::string_view reportText) {
    static std::mutex lock;
    static std::set<std::string, std::less<>> ids; // guarded by `lock`

    const std::lock_guard guard{lock};
    if (ids.empty()) {
        for (std::string& id : idsOf(app2GlobalIdsKept.get()))
            ids.insert(std::move(id));
    }
    const std::string announced = announcedIds(reportText).globalId;
    const std::string_view id = platform::trimText(announced);
    if (id.empty() || ids.contains(id))
        return;
    if (!isUsableId(id)) {
        if (appId == app2)
            serviceLog("app2：连接检查的设备全局编号无效，未记入\n");
        return;
    }

    const auto added = ids.emplace(id).first;
    std::string list;
    for (const std::string& known : ids)
        list += known + ";";
    if (list.size() > maxIdListSize) {
        if (appId == app2)
            serviceLog("app2：设备全局编号列表已满，%s未记入\n", added->c_str());
        ids.erase(added);
        return;
    }
    app2GlobalIdsKept.set(list);
}

} // namespace Q7
