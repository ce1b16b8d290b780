#include "host/TQString.h"

#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <ctime>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

namespace host::TQString {

int GetInt(std::string_view text) {
    return static_cast<int>(std::clamp<std::int64_t>(platform::leadingInteger(text), INT_MIN, INT_MAX));
}

std::uint32_t GetUnsignedInt(std::string_view text) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(platform::leadingInteger(text), 0, UINT32_MAX));
}

bool GetBool(std::string_view text) {
    const std::string word = platform::toLowerAscii(platform::trimText(text));
    return word == "true" || word == "yes" || word == "on" || platform::leadingInteger(word) != 0;
}

std::vector<int> GetIntList(std::string_view text) {
    auto items = platform::split(text, ";,");
    if (items.back().empty())
        items.pop_back();
    std::vector<int> numbers(items.size());
    std::ranges::transform(items, numbers.begin(), GetInt);
    return numbers;
}

std::string GetTimeString(platform::Time time, const char* format) {
    const std::tm fields = platform::localTime(time);
    std::array<char, 256> text{};
    return {text.data(), std::strftime(text.data(), text.size(), format, &fields)};
}

platform::Time GetTimeFromString(std::string_view text) {
    const std::string terminated{text};
    std::tm fields{};
    constexpr int allParts = 6;
    if (std::sscanf(terminated.c_str(), "%d-%d-%d %d:%d:%d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                    &fields.tm_hour, &fields.tm_min, &fields.tm_sec) != allParts)
        return {};
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    fields.tm_isdst = -1;
    const std::time_t time = std::mktime(&fields);
    return time == static_cast<std::time_t>(-1) ? platform::Time{} : std::chrono::system_clock::from_time_t(time);
}

std::uint32_t GetIp(std::string_view address) {
    const auto ip = platform::parseIpv4(address.substr(0, address.find(':')));
    if (!ip)
        return 0;
    return std::uint32_t{(*ip)[0]} << 24 | std::uint32_t{(*ip)[1]} << 16 | std::uint32_t{(*ip)[2]} << 8 | (*ip)[3];
}

std::vector<std::string> GetIpAddresses() {
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return {};
    std::vector<std::string> addresses;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0 ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        std::array<char, INET_ADDRSTRLEN> text{};
        const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24U) == 127 || !::inet_ntop(AF_INET, &address, text.data(), text.size()))
            continue;
        if (std::ranges::find(addresses, text.data()) == addresses.end())
            addresses.emplace_back(text.data());
    }
    ::freeifaddrs(interfaces);
    return addresses;
}

std::string BinaryToHex(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string hex;
    for (const std::size_t byte : bytes)
        hex.append({digits[byte / 16], digits[byte % 16]});
    return hex;
}

} // namespace host::TQString
