#include "hardware_q7/doorservice/services/exchange/UpdownTexts.h"

#include "hardware_q7/doorservice/services/records/RecordFiles.h"
#include "hardware_q7/protocol/CardNumber.h"
#include "host/TQString.h"
#include "platform/CodePage.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace Q7 {
namespace {

constexpr std::string_view declaration = R"(<xml version="1.0" encoding="utf-8">)";

// An answer and its lower-case twin of the same length. A tag begins with "<", which is never the second byte of a
// character, so a tag found in the twin begins a character of the answer.
class Answer {
public:
    explicit Answer(std::string_view text) : text{text}, lower{platform::toLowerAscii(text)} {}

    // Where the tag starts within [from, to), or npos.
    std::size_t find(std::string_view tag, std::size_t from, std::size_t to) const {
        // Only within the bounds, so that a tag that one person lacks costs no search through the rest.
        return std::string_view{lower}.substr(0, std::min(to, lower.size())).find(tag, from);
    }

    // The text between the element's tags within [from, to); nothing when either is missing.
    std::optional<std::string_view> element(std::string_view name, std::size_t from, std::size_t to) const {
        const std::string start = "<" + std::string{name} + ">";
        const std::size_t opened = find(start, from, to);
        if (opened == std::string::npos)
            return std::nullopt;
        const std::size_t valueAt = opened + start.size();
        const std::size_t closed = find("</" + std::string{name} + ">", valueAt, to);
        if (closed == std::string::npos)
            return std::nullopt;
        return text.substr(valueAt, closed - valueAt);
    }

    // The number just after the start tag, 0 when the tag is missing.
    int number(std::string_view name) const {
        const std::string start = "<" + std::string{name} + ">";
        const std::size_t at = find(start, 0, text.size());
        return at == std::string::npos ? 0 : host::TQString::GetInt(text.substr(at + start.size()));
    }

    std::size_t size() const { return text.size(); }

private:
    std::string_view text;
    std::string lower;
};

// "&", the name or number and ";", with room for leading zeros. A longer one is taken for none, so that an "&"
// without its ";" costs no search to the end of the text.
constexpr std::size_t longestReference = 32;

constexpr std::array<std::pair<std::string_view, char>, 5> entities{
    {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}}};

std::string utf8Of(std::uint32_t codePoint) {
    const auto byte = [](std::uint32_t bits) { return static_cast<char>(bits); };
    if (codePoint < 0x800)
        return {byte(0xC0 | codePoint >> 6), byte(0x80 | (codePoint & 0x3F))};
    if (codePoint < 0x10000)
        return {byte(0xE0 | codePoint >> 12), byte(0x80 | (codePoint >> 6 & 0x3F)), byte(0x80 | (codePoint & 0x3F))};
    return {byte(0xF0 | codePoint >> 18), byte(0x80 | (codePoint >> 12 & 0x3F)), byte(0x80 | (codePoint >> 6 & 0x3F)),
            byte(0x80 | (codePoint & 0x3F))};
}

// The character of a reference's code point in GBK: its bytes, or `noGbkForm` when it has none.
std::string characterOf(std::uint32_t codePoint) {
    constexpr std::uint32_t lastCodePoint = 0x10FFFF;
    if (codePoint < 0x80)
        return {static_cast<char>(codePoint)};
    if (codePoint > lastCodePoint || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {noGbkForm};
    const std::string gbk = platform::utf8ToGbk(utf8Of(codePoint));
    // The conversion gives "?" for a character that GBK lacks; no code point from 0x80 on is a "?".
    return gbk == "?" ? std::string(1, noGbkForm) : gbk;
}

// What the reference whose name stands between "&" and ";" stands for; nothing when it is none.
std::optional<std::string> referenced(std::string_view name) {
    if (name.starts_with('#')) {
        const bool isHex = name.starts_with("#x");
        const std::optional<std::uint32_t> codePoint =
            platform::parseUnsigned(name.substr(isHex ? 2 : 1), isHex ? 16 : 10);
        return codePoint ? std::optional{characterOf(*codePoint)} : std::nullopt;
    }
    for (const auto& [entity, character] : entities) {
        if (name == entity)
            return std::string(1, character);
    }
    return std::nullopt;
}

std::string elementText(const Answer& answer, std::string_view name, std::size_t from, std::size_t to) {
    return xmlUnescaped(answer.element(name, from, to).value_or(""));
}

// A number without the blanks around it, which a server may put there to lay out its answer. In 白名单.txt the blanks
// before "=" would stay in the key, which then matches no card.
std::string numberText(const Answer& answer, std::string_view name, std::size_t from, std::size_t to) {
    return std::string{platform::trimText(elementText(answer, name, from, to))};
}

} // namespace

std::string xmlUnescaped(std::string_view text) {
    // "&" and ";" are never the second byte of a character, so they can be looked for byte by byte.
    std::string out;
    while (!text.empty()) {
        const std::size_t at = text.find('&');
        out += text.substr(0, at);
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at);
        const std::size_t end = text.substr(0, longestReference).find(';');
        const std::optional<std::string> character =
            end == std::string_view::npos ? std::nullopt : referenced(text.substr(1, end - 1));
        out += character.value_or("&");
        text.remove_prefix(character ? end + 1 : 1);
    }
    return out;
}

std::string blankedControls(std::string_view text) {
    // No control byte is ever the second byte of a character.
    std::string out{text};
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return out;
}

std::string downloadRequest(int index, int perCount) {
    return std::string{declaration} + "<PALDOR>  <COMMAND>DownloadUserInfo</COMMAND>  <USERID>" +
           std::to_string(index) + "</USERID>  <RECORDCOUNT>" + std::to_string(perCount) + "</RECORDCOUNT></PALDOR>";
}

std::string uploadRequest(std::size_t loadedCount, std::span<const PassRecord> batch) {
    std::string request = std::string{declaration} + "<PALDOR><COMMAND>UploadPassRecord</COMMAND><RECORDCOUNT>" +
                          std::to_string(loadedCount) + "</RECORDCOUNT><RECORDS>";
    for (const PassRecord& record : batch) {
        if (record.openKind != "0" && record.openKind != "1")
            continue;
        const UploadNumbers numbers = uploadNumbersOf(record.cardNo);
        request += "<RECORD><USERID>" + xmlEscaped(record.remark) + "</USERID><CERTSN>" + xmlEscaped(numbers.certSn) +
                   "</CERTSN><CID>" + xmlEscaped(numbers.cid) + "</CID><PASSTIME>" + xmlEscaped(record.timeText) +
                   "</ PASSTIME ></RECORD>";
    }
    return request + "</RECORDS></PALDOR>";
}

bool holdsMarker(std::string_view answer, std::string_view marker) {
    return platform::containsText(platform::toLowerAscii(answer), platform::toLowerAscii(marker));
}

bool holdsElement(std::string_view answer, std::string_view name) {
    const Answer text{answer};
    return text.element(platform::toLowerAscii(name), 0, text.size()).has_value();
}

AnswerHead readAnswerHead(std::string_view answer) {
    const Answer text{answer};
    return {text.number("errorcode"), text.number("totalrecord"),
            blankedControls(elementText(text, "errormessage", 0, text.size()))};
}

std::vector<UserInfo> readUsers(std::string_view answer) {
    constexpr std::string_view idTag = "<userid>";
    const Answer text{answer};
    std::vector<UserInfo> users;
    for (std::size_t at = text.find(idTag, 0, text.size()); at != std::string::npos;) {
        const std::size_t from = at + idTag.size();
        const std::size_t next = text.find(idTag, from, text.size());
        const std::size_t to = next == std::string::npos ? text.size() : next;
        users.push_back({host::TQString::GetInt(answer.substr(from, to - from)),
                         elementText(text, "username", from, to), certSnOf(numberText(text, "certsn", from, to)),
                         numberText(text, "cid", from, to)});
        at = next;
    }
    return users;
}

std::string certSnOf(std::string_view certificate) {
    if (certificate.empty())
        return {};
    std::string number = std::string{certificate} + "0000";
    return number + idCheckChar(number);
}

UploadNumbers uploadNumbersOf(std::string_view cardNo) {
    constexpr std::size_t idSize = 18;
    constexpr std::size_t certificateSize = 13;
    constexpr std::size_t fillSize = 4;
    if (cardNo.size() >= idSize && host::TQString::GetInt(cardNo.substr(certificateSize, fillSize)) != 0)
        return {"", std::string{cardNo}};
    return {std::string{platform::cutAtCharacter(cardNo, certificateSize)}, ""};
}

} // namespace Q7
