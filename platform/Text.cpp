#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace platform {

// A lead byte that no possible second byte follows stands alone, so it cannot swallow a line end.
std::size_t characterLength(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size())
        return 1;
    const auto lead = static_cast<unsigned char>(text[at]);
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const bool isPair = lead >= 0x81 && lead <= 0xFE && second >= 0x40 && second <= 0xFE && second != 0x7F;
    return isPair ? 2 : 1;
}

std::string formatText(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = vformatText(format, arguments);
    va_end(arguments);
    return text;
}

std::string vformatText(const char* format, std::va_list arguments) {
    std::va_list measured;
    va_copy(measured, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    if (length <= 0)
        return {};

    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); at += characterLength(text, at)) {
        if (separators.find(text[at]) != std::string_view::npos) {
            fields.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    fields.push_back(text.substr(start));
    return fields;
}

bool containsText(std::string_view text, std::string_view part) {
    if (part.empty())
        return false;
    for (std::size_t at = 0; at < text.size(); at += characterLength(text, at)) {
        if (text.substr(at).starts_with(part))
            return true;
    }
    return false;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string replaced;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == from.front() && text.substr(at).starts_with(from)) {
            replaced.append(text.substr(start, at - start)).append(to);
            start = at += from.size();
        } else {
            at += characterLength(text, at);
        }
    }
    return replaced.append(text.substr(start));
}

std::string fillTemplate(std::string_view text, const std::vector<std::string>& values) {
    std::string filled;
    const auto skip = [&](std::string_view front) {
        const bool isThere = text.starts_with(front);
        text.remove_prefix(isThere ? front.size() : 0);
        return isThere;
    };
    for (auto value = values.begin(); !text.empty();) {
        if (skip("%%")) {
            filled += '%';
        } else if (value != values.end() && (skip("%s") || skip("%d"))) {
            filled += *value++;
        } else if (value != values.end() && skip("%02d")) {
            filled.append(2 - std::min<std::size_t>(value->size(), 2), '0');
            filled += *value++;
        } else {
            filled += text.front();
            text.remove_prefix(1);
        }
    }
    return filled;
}

std::string toLowerAscii(std::string_view text) {
    std::string lower{text};
    for (std::size_t at = 0; at < text.size(); at += characterLength(text, at)) {
        if (text[at] >= 'A' && text[at] <= 'Z')
            lower[at] = static_cast<char>(text[at] - 'A' + 'a');
    }
    return lower;
}

std::string_view cutAtCharacter(std::string_view text, std::size_t size) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + characterLength(text, end);
        if (next > size)
            break;
        end = next;
    }
    return text.substr(0, end);
}

std::string_view trimText(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\v\f\r\a\b";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::int64_t leadingInteger(std::string_view text) {
    return std::strtoll(std::string{text}.c_str(), nullptr, 10);
}

std::optional<std::uint32_t> parseUnsigned(std::string_view text, int base) {
    std::uint32_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (error != std::errc{} || stop != end)
        return std::nullopt;
    return value;
}

std::optional<std::array<std::uint8_t, 4>> parseIpv4(std::string_view text) {
    const auto fields = split(text, ".");
    std::array<std::uint8_t, 4> address{};
    if (fields.size() != address.size())
        return std::nullopt;
    for (std::size_t index = 0; index < address.size(); ++index) {
        const auto number = fields[index].size() <= 3 ? parseUnsigned(fields[index]) : std::nullopt;
        if (!number || *number > 255)
            return std::nullopt;
        address[index] = static_cast<std::uint8_t>(*number);
    }
    return address;
}

std::string percentEscaped(std::string_view text, bool (*keep)(unsigned char byte)) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (keep(byte))
            escaped += c;
        else
            escaped.append({'%', digits[byte >> 4], digits[byte & 0x0F]});
    }
    return escaped;
}

namespace {

// The byte of a "%XX" at the front of the text.
std::optional<char> escapedByte(std::string_view text) {
    if (text.size() < 3 || text.front() != '%')
        return std::nullopt;
    const auto byte = parseUnsigned(text.substr(1, 2), 16);
    if (!byte)
        return std::nullopt;
    return static_cast<char>(*byte);
}

} // namespace

std::optional<std::string> percentUnescaped(std::string_view text) {
    std::string plain;
    while (!text.empty()) {
        if (text.front() != '%') {
            plain += text.front();
            text.remove_prefix(1);
            continue;
        }
        const auto byte = escapedByte(text);
        if (!byte)
            return std::nullopt;
        plain += *byte;
        text.remove_prefix(3);
    }
    return plain;
}

std::string percentUnescapedLeniently(std::string_view text) {
    std::string plain;
    while (!text.empty()) {
        const auto byte = escapedByte(text);
        plain += byte ? *byte : text.front();
        text.remove_prefix(byte ? 3 : 1);
    }
    return plain;
}

} // namespace platform
