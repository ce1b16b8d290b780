#include "q7host/ParameterText.h"

#include "host/UdpCommunicator.h"
#include "platform/Text.h"

#include <charconv>
#include <chrono>

namespace q7host {

std::optional<std::uint64_t> decimalWithin(std::string_view text, std::uint64_t lowest, std::uint64_t highest) {
    std::uint64_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || !platform::isDigit(text.front()) || error != std::errc{} || stop != end || value < lowest ||
        value > highest)
        return std::nullopt;
    return value;
}

bool isTimeText(std::string_view text) {
    constexpr std::string_view form = "0000-00-00 00:00:00";
    if (text.size() != form.size())
        return false;
    for (std::size_t at = 0; at < form.size(); ++at) {
        if (form[at] == '0' ? !platform::isDigit(text[at]) : text[at] != form[at])
            return false;
    }
    const auto part = [&](std::size_t at, std::size_t size) {
        return static_cast<unsigned>(*decimalWithin(text.substr(at, size), 0, 9999));
    };
    const std::chrono::year_month_day day{std::chrono::year{static_cast<int>(part(0, 4))},
                                          std::chrono::month{part(5, 2)}, std::chrono::day{part(8, 2)}};
    return day.ok() && part(11, 2) < 24 && part(14, 2) < 60 && part(17, 2) < 60;
}

bool isIpv4Text(std::string_view text) {
    return platform::parseIpv4(text).has_value();
}

bool isEndpointText(std::string_view text) {
    return host::parseAddress(text).has_value();
}

bool isMacText(std::string_view text) {
    const auto pairs = platform::split(text, ".");
    return pairs.size() == 6 && std::ranges::all_of(pairs, [](std::string_view pair) {
               return pair.size() == 2 && platform::parseUnsigned(pair, 16).has_value();
           });
}

} // namespace q7host
