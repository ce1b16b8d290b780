#include "hardware_q7/doorservice/services/exchange/WhiteListLines.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "platform/Text.h"

namespace Q7 {
namespace {

constexpr std::string_view nameBreaks = ";#|";
constexpr std::string_view numberBreaks = ";#|=";

bool isBreak(char c, std::string_view breaks) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || breaks.find(c) != std::string_view::npos;
}

// Steps over whole characters, whose second bytes may look like "|".
template <class Use>
void forEachSingleByte(std::string_view text, Use use) {
    for (std::size_t at = 0; at < text.size(); at += platform::characterLength(text, at)) {
        if (platform::characterLength(text, at) == 1)
            use(at);
    }
}

bool fitsAsNumber(std::string_view number) {
    bool fits = true;
    forEachSingleByte(number, [&](std::size_t at) { fits = fits && !isBreak(number[at], numberBreaks); });
    return fits;
}

std::string cleanName(const UserInfo& user) {
    std::string name = user.userName;
    forEachSingleByte(user.userName, [&](std::size_t at) {
        if (isBreak(name[at], nameBreaks))
            name[at] = ' ';
    });
    if (name != user.userName)
        serviceLog("白名单：人员%d的姓名含有换行、控制字符或分隔符，已换成空格\n", user.userId);
    return name;
}

} // namespace

std::string whiteListLines(const std::vector<UserInfo>& users) {
    std::string lines;
    for (const UserInfo& user : users) {
        const std::string name = cleanName(user);
        for (const std::string* number : {&user.certSn, &user.cid}) {
            if (number->empty())
                continue;
            if (!fitsAsNumber(*number)) {
                serviceLog("白名单：人员%d的号码含有换行、控制字符或分隔符，未写入\n", user.userId);
                continue;
            }
            lines += *number + "=" + name + "#" + std::to_string(user.userId) + "\n";
        }
    }
    return lines;
}

} // namespace Q7
