#pragma once

#include <atomic>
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
    // Only http and https are requested, certificates are verified, and up to five redirects to http or https are
    // followed.
    std::string url;
    std::optional<std::string> formBody{}; // posted as a URL-encoded form when set, else a GET
    // The first head of a final status (neither 1xx nor a redirect that is followed) ends the answer, and no body is
    // read.
    bool headOnly = false;
    // When set, the exchange fails as soon as the flag is seen clear, before it starts or while it is under way.
    const std::atomic<bool>* carryOnWhile = nullptr;
};

struct HttpAnswer {
    long status = 0;
    std::string body;
};

// The whole answer, of any status. Nothing when none came within the limits, when it broke off or was larger, and
// at once from `waitsMustEnd()` on, also for an exchange under way; also within a few hundredths of a second of its
// `carryOnWhile` flag being cleared. A head-only exchange gives the status with an
// empty body once the head has come, whatever becomes of the rest.
std::optional<HttpAnswer> exchange(const HttpExchange& request, const HttpLimits& limits);

} // namespace Q7
