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

} // namespace platform
