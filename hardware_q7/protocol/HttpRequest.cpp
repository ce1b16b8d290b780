#include "hardware_q7/protocol/HttpRequest.h"

#include "hardware_q7/protocol/ReportHeader.h"
#include "host/TQString.h"

#include <array>

namespace Q7 {
namespace {

constexpr std::string_view valueEnd = " HTTP";
constexpr std::string_view logKeyword = ".sendlog.";

struct Keyword {
    std::string_view text;
    ReportKind kind;
};

constexpr auto keywords = std::to_array<Keyword>({
    {".signal.", ReportKind::signalChange},
    {".heartbeat.", ReportKind::connectionCheck},
    {".getright.", ReportKind::rightSyncRequest},
    {".ackright.", ReportKind::rightSyncResult},
    {".gettime.", ReportKind::timeRequest},
});

// "+" stays, and so does a "%" without two hex digits. "%00" ends the text.
std::string percentDecoded(std::string_view text) {
    const std::string decoded = platform::percentUnescapedLeniently(text);
    return std::string{platform::upToZero(std::string_view{decoded})};
}

ReportKind kindOfRecordType(int type) {
    switch (type) {
    case 1:
        return ReportKind::eventLog;
    case 3:
        return ReportKind::operationLog;
    default:
        return ReportKind::cardRecord;
    }
}

// The first field is the record flag; the others are the payload.
std::optional<HttpMessage> convertLog(std::string_view text) {
    constexpr std::size_t recordTypeField = 10;
    const auto fields = platform::split(text, "|");
    if (fields.size() == 1)
        return std::nullopt;
    const int type = fields.size() > recordTypeField ? host::TQString::GetInt(fields[recordTypeField]) : 0;
    return HttpMessage{makeReport(kindOfRecordType(type), host::TQString::GetUnsignedInt(fields.front()),
                                  text.substr(fields.front().size() + 1))};
}

std::optional<HttpMessage> convertValue(std::string_view value) {
    for (const Keyword& keyword : keywords) {
        if (value.starts_with(keyword.text))
            return HttpMessage{makeReport(keyword.kind, 0, value.substr(keyword.text.size()))};
    }
    if (value.starts_with(logKeyword))
        return convertLog(value.substr(logKeyword.size()));
    if (value.starts_with('.'))
        return HttpMessage{copyOf(asBytes(value))};

    const auto fields = platform::split(value, "|");
    return HttpMessage{copyOf(asBytes(value)), std::string{fields.size() > 1 ? fields.front() : ""}};
}

} // namespace

bool isHttpRequest(std::string_view text) {
    return text.starts_with(httpMethod) && platform::upToZero(text).find(valueEnd) != std::string_view::npos;
}

std::optional<HttpMessage> convertHttpRequest(std::string_view request) {
    const std::string_view line = request.substr(0, request.find(valueEnd));
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return HttpMessage{copyOf(asBytes(request))};
    return convertValue(percentDecoded(line.substr(equals + 1)));
}

} // namespace Q7
