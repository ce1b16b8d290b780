#include "q7host/RightsFile.h"

#include "platform/CodePage.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "q7host/ParameterText.h"

namespace q7host {
namespace {

constexpr std::size_t fieldCount = 6;

// The values of one line; what is wrong with it when none.
std::variant<Arguments, std::string> parseLine(std::string_view line) {
    const std::vector<std::string_view> fields = platform::split(line, ",");
    if (fields.size() != fieldCount)
        return platform::formatText("has %zu fields, not the 6 of card,from,until,readers,zone,count", fields.size());
    Arguments given;
    given.card = platform::utf8ToGbk(std::string{platform::trimText(fields[0])});
    if (given.card.empty())
        return std::string{"has no card"};
    given.from = platform::trimText(fields[1]);
    given.until = platform::trimText(fields[2]);
    if (!isTimeText(given.from) || !isTimeText(given.until))
        return std::string{"needs its times as 2026-01-31 23:59:59"};
    const auto readers = decimalWithin(platform::trimText(fields[3]), 0, 0xFF'FFFF'FFFF);
    const auto zone = decimalWithin(platform::trimText(fields[4]), 0, 65535);
    const auto count = decimalWithin(platform::trimText(fields[5]), 0, 65535);
    if (!readers || !zone || !count)
        return std::string{"needs readers from 0 to 1099511627775, and a zone and a count from 0 to 65535"};
    given.readers = *readers;
    given.zone = static_cast<int>(*zone);
    given.count = static_cast<int>(*count);
    return given;
}

} // namespace

host::PowerInfo rightFrom(const Arguments& given) {
    host::PowerInfo right;
    right.card = given.card;
    right.fullCard = given.card;
    right.startTime = given.from;
    right.endTime = given.until;
    right.timeZones[0] = static_cast<std::uint16_t>(given.zone);
    right.readerMask = given.readers;
    right.remainCount = given.count;
    right.remainCountText = std::to_string(given.count);
    return right;
}

std::variant<std::vector<host::PowerInfo>, std::string> readRightsFile(const std::string& path) {
    const auto content = platform::readFile(path);
    if (!content)
        return "cannot read " + path;
    const std::string text = platform::fromCrLf(*content);
    std::vector<host::PowerInfo> rights;
    int number = 0;
    for (const std::string_view line : platform::split(text, "\n")) {
        ++number;
        if (platform::trimText(line).empty())
            continue;
        const auto parsed = parseLine(line);
        if (const auto* wrong = std::get_if<std::string>(&parsed))
            return platform::formatText("line %d of ", number) + path + " " + *wrong;
        rights.push_back(rightFrom(std::get<Arguments>(parsed)));
    }
    if (rights.empty())
        return path + " holds no right";
    return rights;
}

} // namespace q7host
