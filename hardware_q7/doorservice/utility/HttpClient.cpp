#include "hardware_q7/doorservice/utility/HttpClient.h"

#include "hardware_q7/doorservice/utility/HttpTransfer.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/UrlText.h"
#include "platform/Console.h"
#include "platform/File.h"
#include "platform/Text.h"

namespace Q7::HttpClient {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// Lists may be large and slow; an answer that a swipe or a record waits for is small and quick.
constexpr HttpLimits fileLimits{seconds{10}, seconds{30}, minutes{10}, 64 << 20};
constexpr HttpLimits textLimits{seconds{5}, seconds{10}, seconds{30}, 1 << 20};

const ReadOnce<std::string> onlineUrl{IniFile::service, "common", "online-url", ""};
const ReadOnce<int> onlineTimeouts{IniFile::local, "common", "online-timeouts", 5000};

// Connecting, sending and receiving each have the time-out, so the whole exchange has three of them.
HttpLimits formLimits() {
    const int timeout = onlineTimeouts.get();
    const milliseconds each{timeout > 0 ? timeout : 5000};
    return {each, each, 3 * each, textLimits.bodySize};
}

std::optional<std::string> okBody(const HttpExchange& request, const HttpLimits& limits) {
    auto answer = exchange(request, limits);
    if (!answer || answer->status != 200)
        return std::nullopt;
    return std::move(answer->body);
}

// Each line, with or without its CR, followed by CR LF.
std::string crLfLines(std::string_view body) {
    std::string lines;
    while (!body.empty()) {
        const std::size_t end = body.find('\n');
        std::string_view line = body.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.append(line).append("\r\n");
        body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
    }
    return lines;
}

} // namespace

int downloadToFile(const std::string& url, const std::string& localPath, const std::atomic<bool>* carryOnWhile) {
    const std::string shown = withoutUserInfo(url);
    int result = -1;
    if (const auto body = okBody({.url = url, .carryOnWhile = carryOnWhile}, fileLimits)) {
        if (platform::replaceFile(localPath, *body))
            result = 0;
        else
            platform::writeOutput("save local file fail, remote name=" + shown + ", local name=" + localPath + "\n");
    }
    platform::writeOutput(platform::formatText("save local return =%d, remote=", result) + shown +
                          ", local=" + localPath + "\n");
    return result;
}

int getHttpString(const std::string& url, std::string& text) {
    const auto body = okBody({url, std::nullopt}, textLimits);
    if (body)
        text += *body;
    const int result = body ? 0 : -1;
    platform::writeOutput(platform::formatText("getHttpString return =%d, remote=", result) + withoutUserInfo(url) +
                          "\n");
    return result;
}

const std::string& onlineVerificationUrl() {
    return onlineUrl.get();
}

std::string postForm(const std::string& body) {
    const auto target = formTarget(onlineVerificationUrl());
    if (!target)
        return {};
    const auto answer = exchange({target->url(), body}, formLimits());
    return answer ? crLfLines(answer->body) : std::string{};
}

std::optional<long> getStatus(const std::string& url) {
    const auto answer = exchange({.url = url, .headOnly = true}, textLimits);
    return answer ? std::optional<long>{answer->status} : std::nullopt;
}

} // namespace Q7::HttpClient
