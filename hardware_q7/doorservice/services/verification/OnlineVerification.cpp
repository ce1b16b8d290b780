#include "hardware_q7/doorservice/services/verification/OnlineVerification.h"

#include "hardware_q7/doorservice/services/verification/OnlineRequest.h"
#include "hardware_q7/doorservice/utility/Encoding.h"
#include "hardware_q7/doorservice/utility/HttpClient.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/UrlText.h"
#include "hardware_q7/protocol/PhotoFile.h"
#include "platform/File.h"
#include "platform/JpegFile.h"
#include "platform/Text.h"

#include <mutex>
#include <optional>

namespace Q7 {
namespace {

const ReadOnce<std::string> successFlagSetting{IniFile::service, "common", "online-success-flag", ""};
const ReadOnce<int> signedRequestOn{IniFile::local, "app5", "enabled", 0};
const ReadOnce<int> onlineMode{IniFile::local, "common", "online-mode", 0};

enum Mode { cardQuery = 0, cardPost = 1, holderPost = 2, holderAndPhotoPost = 3 };

// Read at every request until the URL is set, and kept from then on.
constexpr Setting<std::string> documentType{IniFile::local, "app5", "zjlx", "201"};
constexpr Setting<std::string> organisationCode{IniFile::local, "app5", "jgdm", ""};
constexpr Setting<std::string> signedUrlTemplate{IniFile::local, "app5", "online-url", ""};
constexpr Setting<std::string> signingKey{IniFile::local, "app5", "key", ""}; // a secret: never logged or sent

SignedRequestTexts signedRequestTexts() {
    static std::mutex lock;
    static std::optional<SignedRequestTexts> kept;
    const std::lock_guard guard{lock};
    if (kept)
        return *kept;
    SignedRequestTexts texts{documentType.get(), organisationCode.get(), signedUrlTemplate.get(), signingKey.get()};
    if (!texts.urlTemplate.empty())
        kept = texts;
    return texts;
}

struct Reply {
    bool succeeded = true;
    std::string answer;
};

Reply signedRequest(const std::string& cardNo) {
    const std::string url = signedRequestUrl(signedRequestTexts(), cardNo);
    serviceDebugLog("%s\n", withoutUserInfo(url).c_str());
    Reply reply;
    const int code = HttpClient::getHttpString(url, reply.answer);
    serviceDebugLog("\nremote call return %d=%s\n", code, reply.answer.c_str());
    reply.succeeded = code == 0;
    return reply;
}

// The Base64 text of the holder's JPEG photo, made from the bitmap when it is missing; empty when there is none,
// or when the number may name no file.
std::string photoBase64(const std::string& cardNo) {
    const std::string jpeg = photoFileOf(cardNo, ".jpg");
    if (!jpeg.empty()) {
        static std::mutex converting; // two swipes may meet at one card
        const std::lock_guard guard{converting};
        if (const std::string bitmap = photoFileOf(cardNo, ".bmp");
            !platform::fileExists(jpeg) && platform::fileExists(bitmap))
            platform::convertBmpToJpeg(bitmap, jpeg);
    }
    if (jpeg.empty() || platform::fileSize(jpeg) == 0) {
        serviceDebugLog("没有找到身份证头像，检查img目录及配置选项-数据-是否解析图片\n");
        return {};
    }
    const auto photo = platform::readFile(jpeg);
    return photo ? base64Encode(asBytes(*photo)) : std::string{};
}

Reply posted(const std::string& form) {
    Reply reply{true, HttpClient::postForm(form)};
    reply.succeeded = !reply.answer.empty();
    return reply;
}

// Nothing when no request can be made.
std::optional<Reply> ask(const PassRecord& record) {
    if (signedRequestOn.get() != 0)
        return signedRequest(record.cardNo);
    if (onlineUrl().empty())
        return std::nullopt;
    switch (onlineMode.get()) {
    case cardQuery: {
        Reply reply;
        reply.succeeded = HttpClient::getHttpString(cardQueryUrl(onlineUrl(), record.cardNo), reply.answer) == 0;
        return reply;
    }
    case cardPost:
        return posted(cardForm(record.cardNo));
    case holderPost:
        return posted(holderForm(record));
    case holderAndPhotoPost:
        return posted(holderFormWithPhoto(record, photoBase64(record.cardNo)));
    default:
        return Reply{};
    }
}

// The whole flag in the answer, the answer one of its items between ";", or one of its items between "|" in the
// answer.
bool meansPass(std::string_view answer) {
    return platform::containsText(answer, onlineSuccessFlag()) || matchOnlineFlagExact(answer) ||
           matchOnlineFlagContains(answer);
}

} // namespace

const std::string& onlineUrl() {
    return HttpClient::onlineVerificationUrl();
}

const std::string& onlineSuccessFlag() {
    return successFlagSetting.get();
}

bool isOnlineCheckOn() {
    return !onlineUrl().empty() || signedRequestOn.get() != 0;
}

bool verifyOnline(const PassRecord& record, std::string& answer) {
    if (record.cardNo.empty())
        return false;
    const std::optional<Reply> reply = ask(record);
    if (!reply)
        return false;
    answer = reply->answer;
    return reply->succeeded && meansPass(reply->answer);
}

} // namespace Q7
