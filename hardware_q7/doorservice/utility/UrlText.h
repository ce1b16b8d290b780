#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Pure helpers for the URLs that the service requests. Texts are GBK; only ASCII characters are looked at.
namespace Q7 {

// The URL as it may be shown: without the user name and password in front of its host.
std::string withoutUserInfo(std::string_view url);

// Every byte other than a letter, a digit and "-", ".", "_", "~" as "%" and two upper-case hexadecimal digits.
std::string percentEncoded(std::string_view value);

// Where a form is posted: the server part of the URL split into its name and port, and the object behind it.
struct FormTarget {
    bool secure = false;  // the URL starts with "https"
    std::string userInfo; // in front of an "@" of the server part, without it
    std::string server;
    std::uint16_t port = 0; // 0 for the scheme's own
    std::string object;     // from the first "/" after the server part, "/" when there is none

    // The URL to request.
    std::string url() const;
};

// Nothing for a URL without "//" or of any scheme but http and https.
std::optional<FormTarget> formTarget(std::string_view url);

} // namespace Q7
