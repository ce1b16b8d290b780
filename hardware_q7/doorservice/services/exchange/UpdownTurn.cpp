#include "hardware_q7/doorservice/services/exchange/UpdownExchange.h"
#include "hardware_q7/doorservice/services/exchange/UpdownServer.h"
#include "hardware_q7/doorservice/services/exchange/WhiteListLines.h"
#include "hardware_q7/doorservice/services/lists/ListReload.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "platform/File.h"

#include <algorithm>

namespace Q7 {
namespace {

enum class PageFate { more, last, stop };

// One page, appended to the white-list file before the index moves past it.
PageFate downloadPage() {
    const bool isNewFile = !platform::fileExists(whiteListFile);
    const auto file = platform::OutputFile::open(whiteListFile, platform::WriteMode::appendText);
    if (!file) {
        serviceLog("打开白名单.txt失败\n");
        return PageFate::stop;
    }
    std::vector<UserInfo> users;
    std::string errorText;
    const int result = downloadUserInfo(users, errorText);
    if (result < 0) {
        serviceLog("下载白名单失败，信息=%s\n", errorText.c_str());
        return PageFate::stop;
    }
    if (!users.empty()) {
        // On the disk before the index moves, so that a power cut cannot keep the index without its page.
        if (!file->write(whiteListLines(users)) || !file->sync() ||
            (isNewFile && !platform::syncFolderOf(whiteListFile))) {
            serviceLog("写白名单.txt失败\n");
            return PageFate::stop;
        }
        const int largestId = std::ranges::max(users, {}, &UserInfo::userId).userId;
        if (!downloadIndex.set(largestId)) {
            serviceLog("写入[updown] index失败\n");
            return PageFate::stop;
        }
    }
    return result > 0 ? PageFate::more : PageFate::last;
}

} // namespace

void runUpdownExchange() {
    if (updownEnabled.get() == 0 || exchangeMustEnd())
        return;
    int pages = 0;
    while (downloadPage() == PageFate::more && !exchangeMustEnd()) {
        if (++pages == maxPagesPerTurn) {
            serviceLog("本轮已下载%d页白名单，其余的下一轮再下载\n", pages);
            break;
        }
    }
    if (!exchangeMustEnd())
        uploadPassRecord();
}

} // namespace Q7
