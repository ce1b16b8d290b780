#include "hardware_q7/doorservice/services/exchange/UpdownExchange.h"
#include "hardware_q7/doorservice/services/exchange/UpdownServer.h"
#include "hardware_q7/doorservice/services/exchange/UpdownTexts.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"

#include <algorithm>

namespace Q7 {
namespace {

constexpr Setting<int> pageSize{IniFile::local, "updown", "per-count", 100};

} // namespace

int downloadUserInfo(std::vector<UserInfo>& users, std::string& errorText) {
    if (updownEnabled.get() == 0)
        return 0;
    serviceLog("从服务器下载白名单\n");
    const int index = downloadIndex.get();
    const std::optional<UpdownConnection> connection = connectToServer();
    if (!connection)
        return -1;
    if (!pauseBeforeRequest())
        return 0;

    const std::optional<UpdownAnswer> answer = updownExchange(downloadRequest(index, pageSize.get()), *connection);
    return answer ? readDownloadAnswer(*answer, index, users, errorText) : 0;
}

int readDownloadAnswer(const UpdownAnswer& answer, int index, std::vector<UserInfo>& users, std::string& errorText) {
    if (!holdsMarker(answer.text, "DownloadUserInfoResponse")) {
        serviceLog("message format error\n");
        return -1;
    }
    const AnswerHead head = readAnswerHead(answer.text);
    if (head.errorCode != 0 && (answer.isWhole || holdsElement(answer.text, "ERRORCODE"))) {
        errorText = head.errorMessage;
        return -1;
    }
    // A page that broke off may lack persons that sort before its last one, and the index would pass them by.
    if (!answer.isWhole)
        return 0;

    const std::vector<UserInfo> page = readUsers(answer.text);
    if (page.empty())
        return 0;
    const std::int32_t largestId = std::ranges::max(page, {}, &UserInfo::userId).userId;
    if (largestId <= index)
        return 0; // the index would not move, so the next page would be this one again
    users.insert(users.end(), page.begin(), page.end());
    return largestId > head.totalRecord ? 0 : 1;
}

} // namespace Q7
