#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// One HTTP exchange, with nothing kept from one to the next. Any thread may run one; none waits for another.
namespace Q7 {

struct HttpLimits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds silence; // the longest pause before the next bytes go or come
    std::chrono::milliseconds whole;
    std::size_t bodySize; // of the answer, in bytes
};

struct HttpExchange {
    std::string url;                       // only http and https are requested, and certificates are verified
    std::optional<std::string> formBody{}; // posted as a URL-encoded form when set, else a GET
    bool followRedirects = true;
};

struct HttpAnswer {
    long status = 0;
    std::string body;
};

// The whole answer, of any status. Nothing when none came within the limits, when it broke off or was larger, and
// at once from `waitsMustEnd()` on, also for an exchange under way.
std::optional<HttpAnswer> exchange(const HttpExchange& request, const HttpLimits& limits);

} // namespace Q7
