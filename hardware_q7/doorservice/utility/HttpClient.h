#pragma once

#include "hardware_q7/doorservice/utility/HttpTransfer.h"

#include <optional>
#include <string>

// The service's outbound HTTP: lists into files, answers into texts, forms to the online-verification URL. Each
// call blocks its thread for the whole exchange, within time-outs and a size limit, and shares nothing with others.
// From `waitsMustEnd()` on, every call fails at once. Only http and https URLs are requested, also on a redirect.
// An answer beyond 1 MiB fails, a list beyond 64 MiB.
namespace Q7::HttpClient {

// GETs the URL and replaces the local file with the body of a 200 answer, only once the whole body has come.
// 0, or -1 with the file as it was. The outcome goes to standard output, without the URL's user information.
// With `carryOnWhile`, the download also fails as soon as that flag is seen clear, such as `serviceRunning` at a stop.
int downloadToFile(const std::string& url, const std::string& localPath,
                   const std::atomic<bool>* carryOnWhile = nullptr);

// GETs the URL and appends the body of a 200 answer to `text`. 0, or -1 with `text` as it was.
int getHttpString(const std::string& url, std::string& text);

// `[common] online-url` of the service's configuration, read once.
const std::string& onlineVerificationUrl();

// POSTs the URL-encoded form to `[common] online-url` of the service's configuration, read once, within `[common]
// online-timeouts` milliseconds. The answer's lines, each followed by CR LF, whatever its status; empty on any failure.
// Nothing is logged.
std::string postForm(const std::string& body);

// GETs the URL within the time-outs of `getHttpString`, following redirects as it does: the status of the final
// answer once its head has come, or nothing, also when a redirect cannot be followed. Its body is not read. Nothing
// is written out.
std::optional<long> getStatus(const std::string& url);

} // namespace Q7::HttpClient
