#include "hardware_q7/doorservice/services/lists/ListReload.h"

#include "hardware_q7/doorservice/services/lists/ListDatabase.h"
#include "hardware_q7/doorservice/services/lists/ListFile.h"
#include "hardware_q7/doorservice/utility/DbSetting.h"
#include "hardware_q7/doorservice/utility/FileData.h"
#include "hardware_q7/doorservice/utility/HttpClient.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/Sound.h"
#include "host/Profile.h"
#include "platform/File.h"

#include <functional>
#include <optional>
#include <vector>

namespace Q7 {
namespace {

constexpr std::size_t urlLimit = 10'239;

const ReadOnce<std::string> whiteUrl{IniFile::service, "common", "white-url", ""};
const ReadOnce<std::string> blackUrl{IniFile::service, "common", "black-url", ""};

// A list database, as the first reload finds it in [db<appid>], else [db]. Its connect string is the descrambled
// "-crypt" key when that is set; its time-outs are those that the pool's connections have.
struct Database {
    bool enabled = false;
    std::string query;
    std::string connectString;
    platform::odbc::Connection::Options options;
};

struct DatabaseKeys {
    std::string_view enable, query, connectString, scrambled;
};

Database readDatabase(const DatabaseKeys& keys) {
    const int index = appId;
    return {getDbInt(keys.enable, index, 1) != 0, getDbString(keys.query, index),
            getDbSecretString(keys.connectString, keys.scrambled, index), getDbConnectionOptions(index)};
}

const Database& whiteDatabase() {
    static const Database database = readDatabase({"enable-white", "sqlwhite", "whitedb", "whitedb-crypt"});
    return database;
}

const Database& whiteDatabase2() {
    static const Database database = readDatabase({"enable-white2", "sqlwhite2", "whitedb2", "whitedb-crypt2"});
    return database;
}

const Database& blackDatabase() {
    static const Database database = readDatabase({"enable-black", "sqlblack", "blackdb", "blackdb-crypt"});
    return database;
}

// Read at every reload, so that a change counts from the next one.
NumberConversion conversionOf(std::string_view section, std::string_view key) {
    return host::getIntMap(section, key, iniPath(IniFile::service));
}

std::string cutUrl(std::string url) {
    if (url.size() > urlLimit)
        url.resize(urlLimit);
    return url;
}

// One source of a list, and what the log says when it cannot be read.
struct Source {
    const char* failure;
    std::function<int(ListSet&)> load;
};

Source fileSource(std::string path, std::string_view conversionKey, const char* failure) {
    return {failure, [path = std::move(path), conversionKey](ListSet& set) {
                const NumberConversion conversion = conversionOf("common", conversionKey);
                return loadListFile(set, path, &conversion);
            }};
}

// A failed download leaves the copy of an earlier one to be read; only a missing copy fails.
Source downloadSource(std::string url, std::string path, std::string_view conversionKey, const char* failure) {
    return {failure, [url = std::move(url), path = std::move(path), conversionKey](ListSet& set) {
                HttpClient::downloadToFile(url, path, &serviceRunning);
                const NumberConversion conversion = conversionOf("common", conversionKey);
                return loadListFile(set, path, &conversion);
            }};
}

Source databaseSource(const Database& database, std::string_view conversionKey, const char* failure) {
    return {failure, [&database, conversionKey](ListSet& set) {
                const NumberConversion conversion = conversionOf("db", conversionKey);
                return loadListFromDb(&conversion, database.query, set, database.connectString, database.options);
            }};
}

struct ListSources {
    const char* loading;
    const char* loaded;
    std::string runningCopy;
    std::vector<Source> sources;
};

void addDatabase(std::vector<Source>& sources, const Database& database, std::string_view conversionKey,
                 const char* failure) {
    if (database.enabled && !database.query.empty() && !database.connectString.empty())
        sources.push_back(databaseSource(database, conversionKey, failure));
}

ListSources whiteSources() {
    ListSources list{"正在加载白名单...\n", "加载白名单结束...\n", "data\\白名单_running.txt", {}};
    list.sources.push_back(fileSource(whiteListFile, "convert-whiltefile", "打开白名单文件失败\n"));
    if (const std::string url = cutUrl(whiteUrl.get()); !url.empty())
        list.sources.push_back(downloadSource(url, "网络白名单.txt", "convert-netwhiltefile", "打开网络白名单失败\n"));
    addDatabase(list.sources, whiteDatabase(), "convert-white", "获取数据库白名单失败\n");
    addDatabase(list.sources, whiteDatabase2(), "convert-white2", "获取数据库白名单2失败\n");
    return list;
}

ListSources blackSources() {
    ListSources list{"正在加载黑名单...\n", "加载黑名单结束...\n", "data\\黑名单_running.txt", {}};
    list.sources.push_back(fileSource("黑名单.txt", "convert-blackfile", "打开黑名单文件失败\n"));
    if (const std::string url = cutUrl(blackUrl.get()); !url.empty())
        list.sources.push_back(downloadSource(url, "网络黑名单.txt", "convert-netblackfile", "打开网络黑名单失败\n"));
    addDatabase(list.sources, blackDatabase(), "convert-black", "获取数据库黑名单失败\n");
    return list;
}

// The union of all sources; none when one of them fails, which the log and the error sound tell, or when the
// service stops meanwhile: a source may be a slow database.
std::optional<ListSet> build(const std::vector<Source>& sources) {
    ListSet set;
    for (const Source& source : sources) {
        if (!serviceRunning)
            return std::nullopt;
        if (source.load(set) != 0) {
            serviceLog("%s", source.failure);
            playSoundFile(".\\error.wav");
            return std::nullopt;
        }
    }
    return set;
}

// As a text file: each line ends with CR LF.
std::string linesOf(const ListSet& set) {
    std::string lines;
    for (const std::string& key : set)
        lines.append(key).append("\r\n");
    return lines;
}

// The lists are built without any lock; `offer` takes `listLock` only for the hand-over itself.
void reload(const ListSources& list, const std::function<void(ListSet)>& offer) {
    serviceLog("%s", list.loading);
    if (std::optional<ListSet> set = build(list.sources)) {
        const std::string lines = linesOf(*set);
        offer(std::move(*set));
        platform::createFolders("data");
        // Replaced whole, so that a crash leaves the earlier copy or this one.
        if (!platform::replaceFile(list.runningCopy, lines))
            serviceLog("写文本文件数据失败，文件名=%s", list.runningCopy.c_str());
    }
    serviceLog("%s", list.loaded);
}

} // namespace

void reloadLists(ListStore& store) {
    reload(whiteSources(), [&store](ListSet set) { store.offerWhite(std::move(set)); });
    if (serviceRunning)
        reload(blackSources(), [&store](ListSet set) { store.offerBlack(std::move(set)); });
}

} // namespace Q7
