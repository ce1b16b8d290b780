#include "hardware_q7/doorservice/utility/UrlText.h"

#include "platform/Text.h"

#include <algorithm>
#include <vector>

namespace Q7 {
namespace {

constexpr std::string_view schemeEnd = "//";

bool isUnreserved(unsigned char byte) {
    const auto c = static_cast<char>(byte);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || platform::isDigit(c) || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Where the last "@" of the text stands, npos when there is none. The second byte of a character may look like one.
std::size_t lastAtSign(std::string_view text) {
    const std::vector<std::string_view> pieces = platform::split(text, "@");
    return pieces.size() == 1 ? std::string_view::npos : text.size() - pieces.back().size() - 1;
}

// The user information ends at the last "@" before the path, since a password may hold one.
std::size_t userInfoEnd(std::string_view authority) {
    return lastAtSign(authority);
}

// A host name or a bracketed address, with or without a port of digits.
bool isPlainServer(std::string_view authority) {
    std::size_t colon = authority.find(':');
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        colon = close + 1 < authority.size() ? close + 1 : std::string_view::npos;
        if (colon != std::string_view::npos && authority[colon] != ':')
            return false;
    }
    if (colon == std::string_view::npos)
        return true;
    const std::string_view port = authority.substr(colon + 1);
    return std::all_of(port.begin(), port.end(), platform::isDigit);
}

} // namespace

std::string withoutUserInfo(std::string_view url) {
    const std::size_t scheme = url.find(schemeEnd);
    const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + schemeEnd.size();
    const std::string_view rest = url.substr(start);
    const auto authorityAfter = [rest](std::size_t from) {
        return rest.substr(from, rest.find_first_of("/?#", from) - from);
    };
    const std::size_t at = userInfoEnd(authorityAfter(0));
    const std::size_t serverStart = at == std::string_view::npos ? 0 : at + 1;
    // A password with a raw "/", "?" or "#" cuts the authority short: then no plain server follows, or another "@"
    // follows the user information. In doubt, everything up to the last "@" is hidden.
    const bool certain =
        isPlainServer(authorityAfter(serverStart)) &&
        (at == std::string_view::npos || lastAtSign(rest.substr(serverStart)) == std::string_view::npos);
    const std::size_t cut = certain ? at : lastAtSign(rest);
    if (cut == std::string_view::npos)
        return std::string{url};
    return std::string{url.substr(0, start)}.append(rest.substr(cut + 1));
}

std::string percentEncoded(std::string_view value) {
    return platform::percentEscaped(value, isUnreserved);
}

std::string FormTarget::url() const {
    std::string text = secure ? "https://" : "http://";
    if (!userInfo.empty())
        text.append(userInfo).append("@");
    text += server;
    if (port != 0)
        text.append(":").append(std::to_string(port));
    return text.append(object);
}

std::optional<FormTarget> formTarget(std::string_view url) {
    const std::size_t scheme = url.find(schemeEnd);
    if (scheme == std::string_view::npos)
        return std::nullopt;
    const std::string schemeText = platform::toLowerAscii(url.substr(0, scheme));
    if (schemeText != "http:" && schemeText != "https:")
        return std::nullopt;

    FormTarget target;
    target.secure = schemeText == "https:";
    std::string_view rest = url.substr(scheme + schemeEnd.size());
    const std::size_t slash = rest.find('/');
    target.object = slash == std::string_view::npos ? "/" : std::string{rest.substr(slash)};
    std::string_view serverPart = rest.substr(0, slash);

    if (const std::size_t at = userInfoEnd(serverPart); at != std::string_view::npos) {
        target.userInfo = serverPart.substr(0, at);
        serverPart.remove_prefix(at + 1);
    }
    // An IPv6 address stands in brackets, and its colons are not the port's.
    const std::size_t nameEnd = serverPart.starts_with('[') ? serverPart.find(']') : 0;
    const std::size_t colon = serverPart.find(':', nameEnd == std::string_view::npos ? 0 : nameEnd);
    target.server = serverPart.substr(0, colon);
    if (colon != std::string_view::npos) {
        const std::string_view portText = serverPart.substr(colon + 1);
        target.port = static_cast<std::uint16_t>(platform::leadingInteger(portText.substr(0, portText.find(':'))));
    }
    return target;
}

} // namespace Q7
