#include "hardware_q7/doorservice/utility/HttpTransfer.h"

#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "platform/Text.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace Q7 {
namespace {

using Clock = std::chrono::steady_clock;

// How long a stop may wait for a transfer that sees no traffic.
constexpr int pollMilliseconds = 20;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Without a scheme, the library would guess one.
bool hasWebScheme(std::string_view url) {
    const std::string front = platform::toLowerAscii(url.substr(0, 8));
    return front.starts_with("http://") || front.starts_with("https://");
}

bool initialised() {
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return done;
}

struct Progress {
    std::size_t limit;
    bool headOnly;
    CURL* easy;
    std::string body;
    long headStatus = 0;      // of the final head, once it has come whole
    bool headLocates = false; // the head under way names a place to go, as the library then does
    curl_off_t moved = 0;
    Clock::time_point lastMove = Clock::now();
};

std::size_t collect(char* bytes, std::size_t size, std::size_t count, void* user) {
    auto& progress = *static_cast<Progress*>(user);
    const std::size_t length = size * count;
    if (length > progress.limit - progress.body.size())
        return 0; // the transfer fails as a write error
    progress.body.append(bytes, length);
    return length;
}

// A Location header with a value: the library follows a 3xx that has one, and none that has not.
bool locates(std::string_view line) {
    constexpr std::string_view name = "location:";
    return platform::toLowerAscii(line.substr(0, name.size())) == name &&
           !platform::trimText(line.substr(name.size())).empty();
}

// A head ends with an empty line; one of a 1xx status is followed by another head, and so is a redirect that is
// followed.
std::size_t noteHeader(char* bytes, std::size_t size, std::size_t count, void* user) {
    auto& progress = *static_cast<Progress*>(user);
    const std::size_t length = size * count;
    const std::string_view line{bytes, length};
    if (line != "\r\n" && line != "\n") {
        progress.headLocates = progress.headLocates || locates(line);
        return length;
    }
    long status = 0;
    curl_easy_getinfo(progress.easy, CURLINFO_RESPONSE_CODE, &status);
    const bool isFollowed = progress.headLocates && status >= 300 && status < 400;
    progress.headLocates = false;
    if (status < 200 || isFollowed)
        return length;
    progress.headStatus = status;
    return progress.headOnly ? 0 : length; // a head-only exchange ends here, as a write error
}

int noteProgress(void* user, curl_off_t /*downloadTotal*/, curl_off_t downloaded, curl_off_t /*uploadTotal*/,
                 curl_off_t uploaded) {
    auto& progress = *static_cast<Progress*>(user);
    if (downloaded + uploaded != progress.moved) {
        progress.moved = downloaded + uploaded;
        progress.lastMove = Clock::now();
    }
    return 0;
}

HeaderList formHeaders() {
    HeaderList headers{curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded")};
    if (headers)
        headers.reset(curl_slist_append(headers.release(), "Expect:")); // no wait for a 100 answer
    return headers;
}

bool configure(CURL* easy, const HttpExchange& request, const HttpLimits& limits, Progress& progress,
               curl_slist* headers) {
    const auto set = [&](CURLoption option, auto value) { return curl_easy_setopt(easy, option, value) == CURLE_OK; };
    bool ok = set(CURLOPT_URL, request.url.c_str()) && set(CURLOPT_PROTOCOLS_STR, "http,https") &&
              set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") && set(CURLOPT_USERAGENT, "HttpClient") &&
              set(CURLOPT_SSL_VERIFYPEER, 1L) && set(CURLOPT_SSL_VERIFYHOST, 2L) && set(CURLOPT_NOSIGNAL, 1L) &&
              set(CURLOPT_QUICK_EXIT, 1L) &&
              set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count())) &&
              set(CURLOPT_TIMEOUT_MS, static_cast<long>(limits.whole.count())) &&
              (request.headOnly || set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.bodySize))) &&
              set(CURLOPT_FOLLOWLOCATION, 1L) && set(CURLOPT_MAXREDIRS, 5L) && set(CURLOPT_WRITEFUNCTION, &collect) &&
              set(CURLOPT_WRITEDATA, &progress) && set(CURLOPT_HEADERFUNCTION, &noteHeader) &&
              set(CURLOPT_HEADERDATA, &progress) && set(CURLOPT_NOPROGRESS, 0L) &&
              set(CURLOPT_XFERINFOFUNCTION, &noteProgress) && set(CURLOPT_XFERINFODATA, &progress);
    if (request.formBody) {
        ok = ok && headers != nullptr &&
             set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.formBody->size())) &&
             set(CURLOPT_COPYPOSTFIELDS, request.formBody->c_str()) && set(CURLOPT_HTTPHEADER, headers);
    } else {
        ok = ok && set(CURLOPT_HTTPGET, 1L);
    }
    return ok;
}

bool mustEnd(const HttpExchange& request) {
    return waitsMustEnd() || (request.carryOnWhile != nullptr && !*request.carryOnWhile);
}

// Runs the transfer in short polls, so that a stop or a silent peer ends it without delay.
CURLcode run(CURLM* multi, CURL* easy, const HttpExchange& request, const HttpLimits& limits,
             const Progress& progress) {
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OPERATION_TIMEDOUT;
    for (int running = 1;;) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            const CURLMsg* message = curl_multi_info_read(multi, &left);
            result = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
            break;
        }
        if (mustEnd(request)) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (Clock::now() - progress.lastMove > limits.silence)
            break;
        curl_multi_poll(multi, nullptr, 0, pollMilliseconds, nullptr);
    }
    curl_multi_remove_handle(multi, easy);
    return result;
}

} // namespace

std::optional<HttpAnswer> exchange(const HttpExchange& request, const HttpLimits& limits) {
    if (mustEnd(request) || !hasWebScheme(request.url) || !initialised())
        return std::nullopt;
    const Easy easy{curl_easy_init()};
    const Multi multi{curl_multi_init()};
    const HeaderList headers = request.formBody ? formHeaders() : HeaderList{};
    Progress progress{limits.bodySize, request.headOnly, easy.get(), {}};
    if (!easy || !multi || !configure(easy.get(), request, limits, progress, headers.get()))
        return std::nullopt;
    const CURLcode result = run(multi.get(), easy.get(), request, limits, progress);
    if (request.headOnly && progress.headStatus != 0)
        return HttpAnswer{progress.headStatus, {}};
    if (result != CURLE_OK)
        return std::nullopt;

    HttpAnswer answer;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &answer.status);
    if (answer.status == 0)
        return std::nullopt;
    answer.body = std::move(progress.body);
    return answer;
}

} // namespace Q7
